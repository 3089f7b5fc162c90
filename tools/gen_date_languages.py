#!/usr/bin/env python3
"""Writes src/numfmt/date_languages_data.cpp, the language table behind
FindDateLanguage, from two public npm data packages:

  windows-locale   Windows language identifiers (LCIDs) and their tags
  cldr-dates-full  CLDR Gregorian month, weekday and AM/PM names
                   (with cldr-core, its companion, for likely subtags and
                   language aliases)

Regenerate (npm is needed here only, never by the build or the tests):

  npm install --prefix /tmp/langdata windows-locale@1.1.3 cldr-dates-full@48.2.0 cldr-core@48.2.0
  python3 tools/gen_date_languages.py /tmp/langdata/node_modules src/numfmt/date_languages_data.cpp

Licences. The header of the output names each package's licence and
copyright line, read from its package.json and LICENSE; a package whose
declared licence is not the expected one stops the generator, because
THIRD_PARTY_NOTICES (which holds the full texts) would no longer be right.

Which identifiers. windows-locale 1.1.3 lists 828 tags under 412 distinct
identifiers. Seventeen of them are not languages of their own and are left
out, which leaves 395:
  * 0x1000 (LOCALE_CUSTOM_UNSPECIFIED): a placeholder shared by 417 tags that
    have no identifier, so it names no single language;
  * 0x0501, 0x05FE, 0x09FF (qps-ploc, qps-ploca, qps-plocm): pseudo-locales
    for localisation testing;
  * 13 chained neutral identifiers (sublanguage bits set, no region) that the
    package names exactly like the primary neutral (sublanguage 0) of the
    same primary language, e.g. 0x7804 "zh" beside 0x0004 "zh-Hans", both
    "Chinese (Simplified)": aliases of that neutral. Each such tag moves to
    the lowest kept identifier of the same primary language whose names are
    identical to the ones the tag itself gives, so the tag still resolves;
    when there is none, the tag is dropped with its identifier.

Tags. Each identifier keeps its package tag; when that tag is not a
well-formed language tag ("es-ES_tradnl" carries a Windows sort suffix,
"ca-ES-" ends in an empty subtag) its repaired form is added as well, which is
how a tag comes to be shared by several identifiers (the lookup then prefers
the lowest identifier).

Names. A tag is mapped to a CLDR locale by trying, in order: the tag itself
(after CLDR language aliases, e.g. prs -> fa-AF, quz -> qu), the tag
completed with its likely script and region, language-script, the other
regions of that language-script (alphabetically), and the bare language when
its likely script is the tag's script. Windows uses "ku" for
Central Kurdish, which CLDR calls "ckb". A CLDR locale whose months are
root's placeholders ("M01"...) has no data of its own and is skipped. English
tags take the fixed English names (not CLDR's), so that 409 gives exactly
the fallback texts; a tag no CLDR locale covers takes them too. Months come
from the format context (wide, abbreviated, narrow), weekdays from the format
context (wide, abbreviated) starting on Sunday, and the AM/PM text is the
abbreviated format am and pm joined by "/".

Output. Identical name lists are written once and shared by every entry that
uses them.
"""

import json
import os
import sys

IDENTIFIER_COUNT = 395
LINE_WIDTH = 100
CUSTOM_UNSPECIFIED = 0x1000
PRIMARY_LANGUAGE_MASK = 0x3FF
PSEUDO_LANGUAGE = "qps"
# Windows tags whose language subtag means something else in CLDR.
LANGUAGE_OVERRIDES = {"ku": "ckb"}
GANNEN_SOURCE_IDENTIFIER = 0x0411
NAMED_CODES = [("JA-JP-X-GANNEN", False), ("JA-JP-X-GANNEN,80", True)]
ENGLISH_IDENTIFIER = 0x0409

ENGLISH_MONTHS = ["January", "February", "March", "April", "May", "June", "July",
                  "August", "September", "October", "November", "December"]
ENGLISH_DAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                "Saturday"]
ENGLISH = {
    "months": ENGLISH_MONTHS,
    "month_abbreviations": [m[:3] for m in ENGLISH_MONTHS],
    "month_letters": [m[:1] for m in ENGLISH_MONTHS],
    "days": ENGLISH_DAYS,
    "day_abbreviations": [d[:3] for d in ENGLISH_DAYS],
    "am_pm": "AM/PM",
}
DAY_KEYS = ["sun", "mon", "tue", "wed", "thu", "fri", "sat"]


def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def package_version(modules, name):
    return load_json(os.path.join(modules, name, "package.json"))["version"]


# The licence each package must declare (its package.json "license"), as the
# header names it; another one stops the generator, since THIRD_PARTY_NOTICES
# would then be wrong.
EXPECTED_LICENCES = {
    "windows-locale": ("MIT", "MIT License"),
    "cldr-dates-full": ("Unicode-3.0", "Unicode License v3"),
    "cldr-core": ("Unicode-3.0", "Unicode License v3"),
}


def package_licence(modules, name):
    """(licence name, copyright line) of a package, from package.json and LICENSE."""
    declared = load_json(os.path.join(modules, name, "package.json")).get("license")
    identifier, licence = EXPECTED_LICENCES[name]
    if declared != identifier:
        raise SystemExit(f"{name} declares the licence {declared!r}, not {identifier!r}: "
                         "check it and update THIRD_PARTY_NOTICES and this generator")
    with open(os.path.join(modules, name, "LICENSE"), encoding="utf-8") as f:
        lines = [line.strip() for line in f if line.strip().startswith("Copyright")]
    if not lines:
        raise SystemExit(f"{name}'s LICENSE has no copyright line")
    return licence, lines[0]


class Cldr:
    def __init__(self, modules):
        self.main_dir = os.path.join(modules, "cldr-dates-full", "main")
        self.available = set(os.listdir(self.main_dir))
        supplemental = os.path.join(modules, "cldr-core", "supplemental")
        self.likely = load_json(os.path.join(supplemental, "likelySubtags.json"))[
            "supplemental"]["likelySubtags"]
        self.language_alias = load_json(os.path.join(supplemental, "aliases.json"))[
            "supplemental"]["metadata"]["alias"]["languageAlias"]
        self.cache = {}
        self.root_months = self._read("und")["months"]

    def _read(self, locale):
        if locale not in self.cache:
            path = os.path.join(self.main_dir, locale, "ca-gregorian.json")
            g = load_json(path)["main"][locale]["dates"]["calendars"]["gregorian"]
            months = g["months"]["format"]
            days = g["days"]["format"]
            periods = g["dayPeriods"]["format"]["abbreviated"]
            twelve = [str(i) for i in range(1, 13)]
            self.cache[locale] = {
                "months": [months["wide"][k] for k in twelve],
                "month_abbreviations": [months["abbreviated"][k] for k in twelve],
                "month_letters": [months["narrow"][k] for k in twelve],
                "days": [days["wide"][k] for k in DAY_KEYS],
                "day_abbreviations": [days["abbreviated"][k] for k in DAY_KEYS],
                "am_pm": periods["am"] + "/" + periods["pm"],
                "halves": (periods["am"], periods["pm"]),
            }
        return self.cache[locale]

    def has_data(self, locale):
        return locale in self.available and self._read(locale)["months"] != self.root_months

    def likely_subtags(self, language, region):
        for key in ([f"{language}-{region}"] if region else []) + [language]:
            if key in self.likely:
                parts = self.likely[key].split("-")
                return parts[1], parts[2]
        return None, None

    def candidates(self, tag):
        language, script, region, variants = split_tag(tag)
        language = LANGUAGE_OVERRIDES.get(language, language)
        alias = self.language_alias.get(language)
        if alias:
            alias_language, alias_script, alias_region, _ = split_tag(alias["_replacement"])
            language = alias_language
            script = script or alias_script
            region = region or alias_region
        likely_script, likely_region = self.likely_subtags(language, region)
        full_script = script or likely_script
        full_region = region or likely_region
        out = ["-".join(p for p in [language, script, region] + variants if p),
               "-".join(p for p in [language, script, region] if p)]
        if full_script:
            out.append("-".join(p for p in [language, full_script, full_region] if p))
            out.append(f"{language}-{full_script}")
            # A sparse language-script locale may still have a region with data.
            out += sorted(a for a in self.available if a.startswith(f"{language}-{full_script}-"))
        own_script, _ = self.likely_subtags(language, None)
        if full_script is None or own_script == full_script:
            out.append(language)
        seen = []
        for c in out:
            if c not in seen:
                seen.append(c)
        return seen

    def resolve(self, tag):
        """The CLDR locale that gives the tag's names, or None."""
        for c in self.candidates(tag):
            if self.has_data(c):
                return c
        return None

    def names(self, locale):
        return self._read(locale)


def split_tag(tag):
    """language (lower case), script, region, variants of a well-formed tag."""
    parts = [p for p in tag.replace("_", "-").split("-") if p]
    language = parts[0].lower()
    script = region = None
    rest = parts[1:]
    if rest and len(rest[0]) == 4 and rest[0].isalpha():
        script = rest[0].title()
        rest = rest[1:]
    if rest and ((len(rest[0]) == 2 and rest[0].isalpha()) or (len(rest[0]) == 3 and rest[0].isdigit())):
        region = rest[0].upper()
        rest = rest[1:]
    return language, script, region, [r.lower() for r in rest]


def repaired_tag(tag):
    """The well-formed form of a package tag: no Windows sort suffix, no empty subtags."""
    return "-".join(p for p in tag.split("_")[0].split("-") if p)


def names_for(cldr, tag):
    """(names, CLDR locale or 'english' or None when no CLDR data)."""
    if split_tag(tag)[0] == "en":
        return ENGLISH, "english"
    locale = cldr.resolve(repaired_tag(tag))
    if locale is None:
        return ENGLISH, None
    names = cldr.names(locale)
    for half in names["halves"]:
        if not half or "/" in half:
            raise SystemExit(f"{tag}: AM/PM half {half!r} cannot be joined with '/'")
    return names, locale


def comparable(names):
    return tuple((k, tuple(v) if isinstance(v, list) else v)
                 for k, v in sorted(names.items()) if k != "halves")


def select_identifiers(windows_locale, cldr):
    """{identifier: [tags]} for the kept identifiers, plus a report of choices."""
    by_id = {}
    names_by_id = {}
    for entry in windows_locale.values():
        by_id.setdefault(entry["id"], []).append(entry)
    report = {"custom": [], "pseudo": [], "aliases": [], "dropped_tags": []}
    kept = {}
    for identifier, entries in sorted(by_id.items()):
        if identifier == CUSTOM_UNSPECIFIED:
            report["custom"] = [e["tag"] for e in entries]
            continue
        if len(entries) != 1:
            raise SystemExit(f"identifier {identifier:#x} has {len(entries)} tags")
        tag = entries[0]["tag"]
        if split_tag(tag)[0] == PSEUDO_LANGUAGE:
            report["pseudo"].append((identifier, tag))
            continue
        kept[identifier] = entries[0]

    def primary_neutral(identifier):
        return kept.get(identifier & PRIMARY_LANGUAGE_MASK)

    aliases = []
    for identifier, entry in kept.items():
        is_chained_neutral = identifier > PRIMARY_LANGUAGE_MASK and entry["location"] is None
        neutral = primary_neutral(identifier)
        if is_chained_neutral and neutral and neutral["language"] == entry["language"]:
            aliases.append(identifier)
    tags = {}
    for identifier, entry in kept.items():
        if identifier in aliases:
            continue
        own = [entry["tag"]]
        if repaired_tag(entry["tag"]) != entry["tag"]:
            own.append(repaired_tag(entry["tag"]))
        tags[identifier] = own
        names_by_id[identifier] = comparable(names_for(cldr, entry["tag"])[0])
    for identifier in aliases:
        tag = kept[identifier]["tag"]
        wanted = comparable(names_for(cldr, tag)[0])
        family = sorted(i for i in tags if i & PRIMARY_LANGUAGE_MASK == identifier & PRIMARY_LANGUAGE_MASK)
        home = next((i for i in family if names_by_id[i] == wanted), None)
        report["aliases"].append((identifier, tag, home))
        if home is None:
            report["dropped_tags"].append(tag)
        else:
            tags[home].append(tag)
    if len(tags) != IDENTIFIER_COUNT:
        raise SystemExit(f"selection gives {len(tags)} identifiers, not {IDENTIFIER_COUNT}")
    return tags, report


def cpp_string(text):
    out = []
    for ch in text:
        if ch in '\\"':
            out.append("\\" + ch)
        elif ord(ch) < 0x20:
            out.append(f"\\x{ord(ch):02x}")
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def wrapped(items, indent="    ", width=LINE_WIDTH):
    """Comma-separated items on as few lines as fit the width."""
    lines, line = [], ""
    for item in items:
        piece = item + ","
        if line and len(indent) + len(line) + 1 + len(piece) > width:
            lines.append(indent + line)
            line = piece
        else:
            line = f"{line} {piece}" if line else piece
    if line:
        lines.append(indent + line)
    return lines


class Pool:
    """Name lists written once each, under a stable name."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.index = {}

    def name(self, items):
        key = tuple(items)
        if key not in self.index:
            self.index[key] = f"{self.prefix}{len(self.index)}"
        return self.index[key]

    def definitions(self):
        lines = []
        for items, name in self.index.items():
            lines.append(f"constexpr std::array<std::string_view, {len(items)}> {name} = {{")
            lines += wrapped([cpp_string(s) for s in items])
            lines.append("};")
        return lines


def generate(modules):
    windows_locale = load_json(os.path.join(modules, "windows-locale", "index.json"))
    cldr = Cldr(modules)
    tags, report = select_identifiers(windows_locale, cldr)

    lists = Pool("kNames")
    tag_lists = Pool("kTagList")
    languages = []  # (object name, identifier or None, tags name, names, gannen)
    english_fallbacks = []
    locale_of = {}
    for identifier, own in sorted(tags.items()):
        names, locale = names_for(cldr, own[0])
        locale_of[identifier] = locale
        if locale is None:
            english_fallbacks.append(own[0])
        languages.append((f"kLanguage{identifier:04X}", identifier, tag_lists.name(own), names, False))
    japanese, _ = names_for(cldr, tags[GANNEN_SOURCE_IDENTIFIER][0])
    gannen_tags = tag_lists.name([tags[GANNEN_SOURCE_IDENTIFIER][0]])
    named = []
    for index, (code, gannen) in enumerate(NAMED_CODES):
        object_name = f"kNamedLanguage{index}"
        languages.append((object_name, None, gannen_tags, japanese, gannen))
        named.append((code, object_name))

    objects = []
    for object_name, _, tags_name, names, gannen in languages:
        fields = [tags_name,
                  lists.name(names["months"]),
                  lists.name(names["month_abbreviations"]),
                  lists.name(names["month_letters"]),
                  lists.name(names["days"]),
                  lists.name(names["day_abbreviations"]),
                  cpp_string(names["am_pm"]),
                  "true" if gannen else "false"]
        objects.append(f"constexpr DateLanguage {object_name}{{{', '.join(fields)}}};")

    identifier_rows = [f"    {{0x{i:04X}, &{n}}}," for n, i, _, _, _ in languages if i is not None]
    tag_index = sorted((tag.upper(), identifier) for identifier, own in tags.items() for tag in own)
    tag_rows = [f"    {{{cpp_string(t)}, &kLanguage{i:04X}}}," for t, i in tag_index]
    named_rows = [f"    {{{cpp_string(c)}, &{n}}}," for c, n in sorted(named)]

    versions = {p: package_version(modules, p) for p in ("windows-locale", "cldr-dates-full", "cldr-core")}
    licences = {p: package_licence(modules, p) for p in versions}
    if licences["cldr-dates-full"] != licences["cldr-core"]:
        raise SystemExit("cldr-dates-full and cldr-core differ in licence or copyright")
    header = f"""// Generated by tools/gen_date_languages.py; do not edit by hand.
// Data: windows-locale {versions['windows-locale']} (Windows language identifiers and tags),
// cldr-dates-full {versions['cldr-dates-full']} and cldr-core {versions['cldr-core']} (Gregorian names, likely subtags,
// language aliases). The generator's opening comment says which identifiers
// are kept and how tags map to names.
// Licences (THIRD_PARTY_NOTICES has the full texts):
//   windows-locale: {licences['windows-locale'][0]} ({licences['windows-locale'][1]})
//   cldr-dates-full, cldr-core (Unicode CLDR): {licences['cldr-core'][0]} ({licences['cldr-core'][1]})
// Regenerate with:
//   npm install --prefix /tmp/langdata windows-locale@{versions['windows-locale']} cldr-dates-full@{versions['cldr-dates-full']} cldr-core@{versions['cldr-core']}
//   python3 tools/gen_date_languages.py /tmp/langdata/node_modules src/numfmt/date_languages_data.cpp
"""
    body = [header,
            '#include "numfmt/date_languages_data.h"',
            "",
            "#include <algorithm>",
            "#include <array>",
            "",
            "namespace numfmt::date_languages_data {",
            "namespace {",
            ""]
    body += lists.definitions()
    body.append("")
    body += tag_lists.definitions()
    body.append("")
    body += objects
    body += ["",
             f"constexpr std::array<IdentifierEntry, {len(identifier_rows)}> kIdentifiers = {{{{"]
    body += identifier_rows
    body += ["}};", "",
             f"constexpr std::array<CodeEntry, {len(named_rows)}> kNamedCodes = {{{{"]
    body += named_rows
    body += ["}};", "",
             f"constexpr std::array<CodeEntry, {len(tag_rows)}> kTagIndex = {{{{"]
    body += tag_rows
    body += ["}};", "",
             "static_assert(kIdentifiers.size() == kWindowsLanguageCount);",
             "static_assert(std::ranges::is_sorted(kIdentifiers, std::ranges::less{}, &IdentifierEntry::identifier));",
             "static_assert(std::ranges::adjacent_find(kIdentifiers, std::ranges::equal_to{}, "
             "&IdentifierEntry::identifier) == kIdentifiers.end());",
             "static_assert(std::ranges::is_sorted(kNamedCodes, std::ranges::less{}, &CodeEntry::key));",
             "static_assert(std::ranges::is_sorted(kTagIndex, std::ranges::less{}, &CodeEntry::key));",
             "",
             "}  // namespace",
             "",
             "std::span<const IdentifierEntry> Identifiers() { return kIdentifiers; }",
             "std::span<const CodeEntry> NamedCodes() { return kNamedCodes; }",
             "std::span<const CodeEntry> Tags() { return kTagIndex; }",
             f"const DateLanguage& English() {{ return kLanguage{ENGLISH_IDENTIFIER:04X}; }}",
             "",
             "}  // namespace numfmt::date_languages_data",
             ""]
    return "\n".join(body), report, english_fallbacks, locale_of, tags


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: gen_date_languages.py NODE_MODULES_DIR OUTPUT_CPP\n")
        return 2
    text, report, english_fallbacks, locale_of, tags = generate(argv[1])
    with open(argv[2], "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    sys.stderr.write(f"left out: 0x1000 ({len(report['custom'])} tags), "
                     f"pseudo-locales {[hex(i) for i, _ in report['pseudo']]}\n")
    for identifier, tag, home in report["aliases"]:
        where = f"tag moved to {home:#06x}" if home is not None else "tag dropped"
        sys.stderr.write(f"alias {identifier:#06x} {tag}: {where}\n")
    sys.stderr.write(f"no CLDR data (English names): {english_fallbacks}\n")
    if os.environ.get("GEN_DATE_LANGUAGES_VERBOSE"):
        for identifier in sorted(tags):
            sys.stderr.write(f"{identifier:#06x} {tags[identifier]} -> {locale_of[identifier]}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
