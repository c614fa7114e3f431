// sarvik::Error: how every fallible operation of the engine reports
// failure. Its display text is what callers print; the debug form names
// the variant and its fields. The payloads NotFoundError and
// ProveExistsError live here too.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "sarvik/driver/unsupported_proof_reason.h"
#include "sarvik/front_end/type_error.h"
#include "sarvik/sarvik-ast/expr.h"
#include "sarvik/sarvik-ast/sexp.h"
#include "sarvik/sarvik-ast/span.h"
#include "support/result.h"

namespace sarvik {

struct NotFoundError {
  std::string text;
  // NotFoundError("text")
  std::string debug_string() const;
};

class ProveExistsError {
 public:
  enum class Kind : std::uint8_t { RequiresConstructor, PrimitivesUnsupported, QueryDidNotMatch };

  static ProveExistsError requires_constructor() { return ProveExistsError(Kind::RequiresConstructor, {}); }
  static ProveExistsError primitives_unsupported() { return ProveExistsError(Kind::PrimitivesUnsupported, {}); }
  static ProveExistsError query_did_not_match(std::string constructor) {
    return ProveExistsError(Kind::QueryDidNotMatch, std::move(constructor));
  }

  Kind kind() const { return kind_; }
  // Empty unless the kind is QueryDidNotMatch.
  const std::string& constructor() const { return constructor_; }

  std::string to_string() const;
  // RequiresConstructor, PrimitivesUnsupported, QueryDidNotMatch { constructor: "Add" }
  std::string debug_string() const;

 private:
  ProveExistsError(Kind kind, std::string constructor) : kind_(kind), constructor_(std::move(constructor)) {}
  Kind kind_;
  std::string constructor_;
};

class Error {
 public:
  // The variants, in the order of Kind.
  struct ParseError {
    sarvik::ParseError error;
  };
  struct NotFoundError {
    sarvik::NotFoundError error;
  };
  struct TypeError {
    sarvik::TypeError error;
  };
  struct TypeErrors {
    std::vector<sarvik::TypeError> errors;
  };
  struct CheckError {
    // As they print, plain command-language facts.
    std::vector<Fact> facts;
    Span span;
  };
  struct NoSuchRuleset {
    std::string name;
    Span span;
  };
  struct CombinedRulesetError {
    std::string name;
    Span span;
  };
  struct BackendError {
    std::string message;
  };
  struct Pop {
    Span span;
  };
  struct ExpectFail {
    Span span;
  };
  struct IoError {
    std::string path;
    // The operating system's text ("No such file or directory"), or the
    // engine's own for a refusal that is not the system's.
    std::string os_error;
    Span span;
    static IoError from_code(std::string path, std::error_code code, Span span) {
      return IoError{std::move(path), code.message(), std::move(span)};
    }
  };
  struct SubsumeMergeError {
    std::string name;
    Span span;
  };
  struct ExtractError {
    std::string message;
  };
  struct ProofError {
    Span span;
    ProveExistsError error;
  };
  struct Shadowing {
    std::string name;
    Span first;
    Span second;
  };
  struct CommandAlreadyExists {
    std::string name;
    Span span;
  };
  struct InputFileFormatError {
    std::string file;
  };
  struct UnsupportedProofCommand {
    std::string command;
    UnsupportedProofReason reason;
  };

  enum class Kind : std::uint8_t {
    ParseError,
    NotFoundError,
    TypeError,
    TypeErrors,
    CheckError,
    NoSuchRuleset,
    CombinedRulesetError,
    BackendError,
    Pop,
    ExpectFail,
    IoError,
    SubsumeMergeError,
    ExtractError,
    ProofError,
    Shadowing,
    CommandAlreadyExists,
    InputFileFormatError,
    UnsupportedProofCommand,
  };

  using Node = std::variant<ParseError, NotFoundError, TypeError, TypeErrors, CheckError, NoSuchRuleset,
                            CombinedRulesetError, BackendError, Pop, ExpectFail, IoError, SubsumeMergeError,
                            ExtractError, ProofError, Shadowing, CommandAlreadyExists, InputFileFormatError,
                            UnsupportedProofCommand>;

  template <class T>
    requires std::is_constructible_v<Node, T&&>
  Error(T&& node) : node_(std::forward<T>(node)) {}
  // The front end's errors pass outward unchanged, so CORVANE_TRY lifts
  // them into an EngineResult.
  Error(sarvik::TypeError error) : node_(TypeError{std::move(error)}) {}
  Error(sarvik::ParseError error) : node_(ParseError{std::move(error)}) {}

  Kind kind() const { return static_cast<Kind>(node_.index()); }
  const Node& node() const { return node_; }
  Node& node() { return node_; }
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&node_);
  }

  void append_to(std::string& out) const;
  std::string to_string() const;
  std::string debug_string() const;
  friend std::ostream& operator<<(std::ostream& os, const Error& e) { return os << e.to_string(); }

 private:
  Node node_;
};

template <class T>
using EngineResult = corvane::Result<T, Error>;

}  // namespace sarvik
