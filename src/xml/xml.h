// XML parsing behind a small event interface of our own.
//
// Takes one part's text and delivers element starts (with attributes), text
// and element ends to a handler; gives back nothing or one message text in the
// form "XML syntax error on line N: <description>". A DOCTYPE is refused as a
// syntax error, only the predefined entities and character references are
// expanded, and nothing external is ever loaded. Handlers see views that are
// valid only during the call.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "result.h"

namespace xml {

// An element or attribute name. With namespaces resolved, `ns` is the
// namespace name (empty for none); with local names only, `ns` is empty and
// any prefix is dropped from `local`.
struct Name {
  std::string_view ns;
  std::string_view local;
};

struct Attribute {
  Name name;
  std::string_view value;
};

class Handler {
 public:
  virtual ~Handler() = default;
  virtual void StartElement(const Name& name, std::span<const Attribute> attributes) = 0;
  virtual void EndElement(const Name& name) = 0;
  // Character data, possibly in several pieces for one run of text.
  virtual void Text(std::string_view text) = 0;

  // Ends the parse after the current event, without an error.
  void Stop() { stopped_ = true; }
  bool stopped() const { return stopped_; }

 private:
  bool stopped_ = false;
};

enum class NameMode {
  kNamespaces,      // names carry their namespace; prefixes must be declared
  kLocalNamesOnly,  // prefixes are dropped and namespaces never matter
};

// Parses a document given piece by piece, in order: the pieces may cut it
// anywhere. Once the handler stops, further pieces are ignored.
class StreamParser {
 public:
  StreamParser(Handler& handler, NameMode mode);
  ~StreamParser();
  StreamParser(const StreamParser&) = delete;
  StreamParser& operator=(const StreamParser&) = delete;

  // Parses the next piece; `last` marks the end of the document.
  Result<void> Feed(std::string_view piece, bool last);
  // True once the handler has stopped the parse or the last piece is in.
  bool done() const;

 private:
  class Session;
  std::unique_ptr<Session> session_;
};

// Parses `document` (UTF-8, whatever its declaration says) from its start,
// calling `handler` for each event, until the end or handler.Stop().
Result<void> Parse(std::string_view document, Handler& handler, NameMode mode);

// The message for a syntax error at `line`.
std::string SyntaxError(uint64_t line, std::string_view description);

}  // namespace xml
