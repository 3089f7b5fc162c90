#!/usr/bin/python3
"""Writes the two workbooks under tests/fixtures that the tool must refuse:
an .xlsx saved by LibreOffice Calc with a password (an encrypted package) and
a legacy binary .xls saved by LibreOffice Calc.

    /usr/bin/python3 tools/make_refused_fixtures.py tests/fixtures

Needs libreoffice-calc and python3-uno (Debian packages). Starts a headless
LibreOffice with a throw-away profile, opens tests/fixtures/plain_openpyxl.xlsx
and stores it twice.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def main(folder):
    folder = os.path.abspath(folder)
    with tempfile.TemporaryDirectory() as work:
        # Opened from a copy, so that LibreOffice's lock file stays out of the tree.
        source = os.path.join(work, "source.xlsx")
        shutil.copy(os.path.join(folder, "plain_openpyxl.xlsx"), source)
        office = subprocess.Popen(
            ["soffice", "--headless", "--invisible", "--norestore",
             "-env:UserInstallation=file://" + work + "/profile",
             "--accept=pipe,name=yearloom_fixtures;urp;"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            local = uno.getComponentContext()
            resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
            for _ in range(60):
                try:
                    context = resolver.resolve("uno:pipe,name=yearloom_fixtures;urp;StarOffice.ComponentContext")
                    break
                except Exception:
                    time.sleep(1)
            desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
            document = desktop.loadComponentFromURL(uno.systemPathToFileUrl(source), "_blank", 0,
                                                    (prop("Hidden", True),))
            # The OOXML export encrypts when its encryption data carries a
            # password under this name; the agile engine of LibreOffice 7.4
            # fails to write headless, so the standard (ECMA-376) one is asked for.
            password = uno.createUnoStruct("com.sun.star.beans.NamedValue")
            password.Name = "OOXPassword"
            password.Value = "secret"
            crypto = uno.createUnoStruct("com.sun.star.beans.NamedValue")
            crypto.Name = "CryptoType"
            crypto.Value = "Standard"
            encryption = prop("EncryptionData", uno.Any("[]com.sun.star.beans.NamedValue", (password, crypto)))
            arguments = uno.Any("[]com.sun.star.beans.PropertyValue",
                                (prop("FilterName", "Calc MS Excel 2007 XML"), encryption))
            uno.invoke(document, "storeToURL",
                       (uno.systemPathToFileUrl(os.path.join(folder, "encrypted_libreoffice.xlsx")), arguments))
            document.storeToURL(uno.systemPathToFileUrl(os.path.join(folder, "legacy_libreoffice.xls")),
                                (prop("FilterName", "MS Excel 97"),))
            document.close(True)
            try:
                desktop.terminate()
            except Exception:
                pass
        finally:
            office.terminate()
            office.wait(timeout=60)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures")
