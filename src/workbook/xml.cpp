/*
 * Runs expat over a document held in memory and passes its elements and text on to a Handler.
 * Parse makes one Session per document; Run feeds the text in pieces, and the static callbacks get
 * the Session back from expat's user data, split the names and forward the event. After a
 * forwarded event the handler may ask to stop, which ends the parse as a success. A DOCTYPE ends
 * it as an error.
 */
#include "workbook/xml.h"

#include <expat.h>

#include <limits>
#include <memory>
#include <vector>

namespace xml {
namespace {

// Separator expat puts between namespace name and local name. A byte that can
// not occur in a namespace name or an XML name.
constexpr char kNamespaceSeparator = '\x01';

// Parts arrive decoded to UTF-8; this overrides whatever their declaration
// still names.
constexpr XML_Char kDocumentEncoding[] = "UTF-8";

// Parts are fed to expat in pieces no larger than this, since its length
// argument is an int.
constexpr std::size_t kFeedSize = std::size_t{1} << 24;

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

class Session {
 public:
  Session(Handler& handler, NameMode mode) : handler_(handler), mode_(mode) {}

  Result<void> Run(std::string_view document) {
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(
        mode_ == NameMode::kNamespaces ? XML_ParserCreateNS(kDocumentEncoding, kNamespaceSeparator)
                                       : XML_ParserCreate(kDocumentEncoding));
    if (!parser) return Error{"xml: out of memory"};
    parser_ = parser.get();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &Session::OnStart, &Session::OnEnd);
    XML_SetCharacterDataHandler(parser_, &Session::OnText);
    XML_SetStartDoctypeDeclHandler(parser_, &Session::OnDoctype);
    // Never read an external entity or DTD.
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);

    do {
      // A document of 40 MiB goes in as 16, 16 and 8 MiB, with `last` true for the third piece
      // only. An empty document still gets one final call, which leads to the no-elements case
      // below.
      std::size_t piece = std::min(document.size(), kFeedSize);
      bool last = piece == document.size();
      XML_Status status = XML_Parse(parser_, document.data(), static_cast<int>(piece), last);
      if (status == XML_STATUS_ERROR) {
        // XML_StopParser makes XML_Parse report an error as well, so a stop the handler asked for
        // has to be told apart here from bad XML.
        if (handler_.stopped() && !doctype_) return {};
        uint64_t line = XML_GetCurrentLineNumber(parser_);
        if (doctype_) return Error{SyntaxError(line, "DOCTYPE is not allowed")};
        // A document without any element (empty, or a declaration alone)
        // holds nothing; it is no error.
        if (!saw_element_ && XML_GetErrorCode(parser_) == XML_ERROR_NO_ELEMENTS) return {};
        return Error{SyntaxError(line, XML_ErrorString(XML_GetErrorCode(parser_)))};
      }
      if (handler_.stopped()) return {};
      document.remove_prefix(piece);
    } while (!document.empty());
    return {};
  }

 private:
  // With namespaces, the raw name is the namespace, the separator and the local name; without
  // them, "x:row" becomes "row" with an empty namespace and the prefix is dropped. The result
  // views expat's own text, so it holds only during the callback.
  Name Split(const XML_Char* raw) const {
    std::string_view full(raw);
    std::size_t cut = mode_ == NameMode::kNamespaces ? full.rfind(kNamespaceSeparator) : full.rfind(':');
    if (cut == std::string_view::npos) return Name{{}, full};
    if (mode_ == NameMode::kNamespaces) return Name{full.substr(0, cut), full.substr(cut + 1)};
    return Name{{}, full.substr(cut + 1)};
  }

  void CheckStop() {
    if (handler_.stopped()) XML_StopParser(parser_, XML_FALSE);
  }

  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<Session*>(data);
    // Expat may still deliver some events after XML_StopParser, such as the end of an empty
    // element whose start asked for the stop; the handler must not see them.
    if (self->handler_.stopped()) return;
    self->saw_element_ = true;
    self->attributes_.clear();
    // Expat passes names and values alternately, ended by a null pointer, hence the step of 2.
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
      self->attributes_.push_back(Attribute{self->Split(a[0]), std::string_view(a[1])});
    }
    self->handler_.StartElement(self->Split(name), self->attributes_);
    self->CheckStop();
  }

  static void XMLCALL OnEnd(void* data, const XML_Char* name) {
    auto* self = static_cast<Session*>(data);
    if (self->handler_.stopped()) return;
    self->handler_.EndElement(self->Split(name));
    self->CheckStop();
  }

  static void XMLCALL OnText(void* data, const XML_Char* text, int length) {
    auto* self = static_cast<Session*>(data);
    if (self->handler_.stopped()) return;
    // One run of text may arrive in several calls, so a handler that needs the whole must join the
    // pieces.
    self->handler_.Text(std::string_view(text, static_cast<std::size_t>(length)));
    self->CheckStop();
  }

  static void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* self = static_cast<Session*>(data);
    self->doctype_ = true;
    // Expat calls this before it reads the internal subset, so entities declared there are never
    // processed.
    XML_StopParser(self->parser_, XML_FALSE);
  }

  Handler& handler_;
  NameMode mode_;
  XML_Parser parser_ = nullptr;
  bool doctype_ = false;
  bool saw_element_ = false;
  std::vector<Attribute> attributes_;
};

}  // namespace

std::string SyntaxError(uint64_t line, std::string_view description) {
  return "XML syntax error on line " + std::to_string(line) + ": " + std::string(description);
}

Result<void> Parse(std::string_view document, Handler& handler, NameMode mode) {
  // A new Session starts with its flags clear, but the handler keeps whatever state the caller
  // left in it.
  Session session(handler, mode);
  return session.Run(document);
}

}  // namespace xml
