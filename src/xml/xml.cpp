#include "xml/xml.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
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
// argument is an int, unless an unfinished token needs more (below), up to
// the largest feed.
constexpr std::size_t kFeedSize = std::size_t{1} << 24;
constexpr std::size_t kLargestFeed = std::size_t{1} << 30;

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

class StreamParser::Session {
 public:
  Session(Handler& handler, NameMode mode) : handler_(handler), mode_(mode) {
    parser_.reset(mode_ == NameMode::kNamespaces ? XML_ParserCreateNS(kDocumentEncoding, kNamespaceSeparator)
                                                 : XML_ParserCreate(kDocumentEncoding));
    if (!parser_) return;
    // Expat keeps this pointer for the callbacks, so a Session must stay at its address;
    // StreamParser holds it on the heap.
    XML_SetUserData(parser_.get(), this);
    XML_SetElementHandler(parser_.get(), &Session::OnStart, &Session::OnEnd);
    XML_SetCharacterDataHandler(parser_.get(), &Session::OnText);
    XML_SetStartDoctypeDeclHandler(parser_.get(), &Session::OnDoctype);
    // Never read an external entity or DTD.
    XML_SetParamEntityParsing(parser_.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  }

  bool done() const { return done_; }

  Result<void> Feed(std::string_view piece, bool last) {
    if (done_) return {};
    if (!parser_) return Error{"xml: out of memory"};
    // Expat goes over an unfinished token again from its start at every
    // call, so a long token (an attribute, a comment, a name) fed in many
    // small pieces would cost the square of its length. Pieces are held
    // back while they add up to less than the unfinished token: then each
    // call at least doubles what expat has of it, and the work stays linear.
    const uint64_t unfinished = Unfinished();
    if (!last && held_.size() + piece.size() < unfinished) {
      held_.append(piece);
      return {};
    }
    if (!held_.empty()) {
      held_.append(piece);
      piece = held_;
    }
    Result<void> fed = FeedNow(piece, last);
    held_.clear();
    return fed;
  }

 private:
  // The bytes expat holds of a token it has not finished.
  uint64_t Unfinished() const {
    const XML_Index at = XML_GetCurrentByteIndex(parser_.get());
    return at < 0 || static_cast<uint64_t>(at) > fed_ ? 0 : fed_ - static_cast<uint64_t>(at);
  }

  // Feeds `piece` in slices of at least the unfinished token's size, so that
  // a long token in a large piece costs no more than in small ones.
  Result<void> FeedNow(std::string_view piece, bool last) {
    do {
      const auto feed_size =
          static_cast<std::size_t>(std::min<uint64_t>(std::max<uint64_t>(kFeedSize, Unfinished()), kLargestFeed));
      std::size_t size = std::min(piece.size(), feed_size);
      bool final = last && size == piece.size();
      XML_Status status = XML_Parse(parser_.get(), piece.data(), static_cast<int>(size), final);
      fed_ += size;
      if (status == XML_STATUS_ERROR) {
        done_ = true;
        if (handler_.stopped() && !doctype_) return {};
        uint64_t line = XML_GetCurrentLineNumber(parser_.get());
        if (doctype_) return Error{SyntaxError(line, "DOCTYPE is not allowed")};
        // A document without any element (empty, or a declaration alone)
        // holds nothing; it is no error.
        if (!saw_element_ && XML_GetErrorCode(parser_.get()) == XML_ERROR_NO_ELEMENTS) return {};
        return Error{SyntaxError(line, XML_ErrorString(XML_GetErrorCode(parser_.get())))};
      }
      if (handler_.stopped()) {
        done_ = true;
        return {};
      }
      piece.remove_prefix(size);
    } while (!piece.empty());
    if (last) done_ = true;
    return {};
  }

  // In namespace mode "urn:a", the separator and "row" give ns "urn:a" and local "row"; otherwise
  // "x:row" gives just "row". The views point into expat's string and last only as long as the
  // callback.
  Name Split(const XML_Char* raw) const {
    std::string_view full(raw);
    std::size_t cut = mode_ == NameMode::kNamespaces ? full.rfind(kNamespaceSeparator) : full.rfind(':');
    if (cut == std::string_view::npos) return Name{{}, full};
    if (mode_ == NameMode::kNamespaces) return Name{full.substr(0, cut), full.substr(cut + 1)};
    return Name{{}, full.substr(cut + 1)};
  }

  void CheckStop() {
    // XML_FALSE makes the stop final, not a pause to resume from, and XML_Parse then returns
    // XML_STATUS_ERROR.
    if (handler_.stopped()) XML_StopParser(parser_.get(), XML_FALSE);
  }

  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<Session*>(data);
    // Expat may still deliver an event after a stop, such as the end of an empty element, and the
    // handler must not see it.
    if (self->handler_.stopped()) return;
    self->saw_element_ = true;
    self->attributes_.clear();
    // Expat passes names and values alternately, with a null pointer after the last pair.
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
    self->handler_.Text(std::string_view(text, static_cast<std::size_t>(length)));
    self->CheckStop();
  }

  static void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* self = static_cast<Session*>(data);
    // Set before the stop, so that Feed reports the DOCTYPE and not expat's text for an aborted
    // parse.
    self->doctype_ = true;
    XML_StopParser(self->parser_.get(), XML_FALSE);
  }

  Handler& handler_;
  NameMode mode_;
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser_;
  bool done_ = false;
  bool doctype_ = false;
  bool saw_element_ = false;
  std::vector<Attribute> attributes_;
  uint64_t fed_ = 0;  // bytes handed to expat
  std::string held_;  // pieces held back for an unfinished token
};

StreamParser::StreamParser(Handler& handler, NameMode mode) : session_(std::make_unique<Session>(handler, mode)) {}

// Defined here because destroying the unique_ptr needs the complete Session type, which the header
// only declares.
StreamParser::~StreamParser() = default;

Result<void> StreamParser::Feed(std::string_view piece, bool last) { return session_->Feed(piece, last); }

bool StreamParser::done() const { return session_->done(); }

std::string SyntaxError(uint64_t line, std::string_view description) {
  return "XML syntax error on line " + std::to_string(line) + ": " + std::string(description);
}

Result<void> Parse(std::string_view document, Handler& handler, NameMode mode) {
  StreamParser parser(handler, mode);
  return parser.Feed(document, true);
}

}  // namespace xml
