// LaTeXMetadata: the user-phase extension of every node (custom LaTeX, set
// style, subscript styles). Only LaTeX rendering gives it meaning; every
// other pass carries it along unchanged. Almost every node carries the
// default metadata, so the handle is a null pointer in that case; it is an
// intrusive one (eight bytes, not a shared_ptr's sixteen) because every node
// of every tree holds one.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "corvane_ast/latex_doc.h"
#include "support/rc.h"

namespace corvane::ast {

enum class SetKind : std::uint8_t { General, Natural };
enum class SubscriptStyle : std::uint8_t { Sub, Sup, Bracket, Parens };

struct SetStyle {
  std::optional<LaTeX> element;
  SetKind kind = SetKind::General;
  friend bool operator==(const SetStyle&, const SetStyle&) = default;
};

class LaTeXMetadata {
 public:
  struct Data {
    std::optional<LaTeX> custom_latex;
    std::optional<SetStyle> set_style;
    std::vector<SubscriptStyle> subscript_styles;
    friend bool operator==(const Data&, const Data&) = default;
  };

  LaTeXMetadata() = default;  // the default: nothing set
  explicit LaTeXMetadata(Data d) {
    if (!(d == Data{})) data_ = Rc<const Box>::make(std::move(d));
  }

  bool is_default() const { return !data_; }
  const std::optional<LaTeX>& custom_latex() const { return data().custom_latex; }
  const std::optional<SetStyle>& set_style() const { return data().set_style; }
  const std::vector<SubscriptStyle>& subscript_styles() const { return data().subscript_styles; }
  const Data& data() const {
    static const Data kDefault;
    return data_ ? data_->data : kDefault;
  }

  LaTeXMetadata with_custom_latex(std::optional<LaTeX> latex) const {
    Data d = data();
    d.custom_latex = std::move(latex);
    return LaTeXMetadata(std::move(d));
  }

  friend bool operator==(const LaTeXMetadata& a, const LaTeXMetadata& b) {
    return a.data_.get() == b.data_.get() || a.data() == b.data();
  }

 private:
  struct Box final : RcObject {
    explicit Box(Data d) : data(std::move(d)) {}
    const Data data;
  };
  Rc<const Box> data_;
};

}  // namespace corvane::ast
