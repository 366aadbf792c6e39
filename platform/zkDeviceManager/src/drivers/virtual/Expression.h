// Arithmetic over property values, as used by the rules of device descriptions.
#pragma once

#include "core/store/Handle.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zkdm {

class Expression {
public:
    using Resolver = std::function<Handle(std::string_view path)>;
    using ValueOf = std::function<double(Handle)>;

    // Parses `text`; every `{path}` is turned into a handle by `resolve` (-1: unknown).
    // On failure returns false and explains why in `error`.
    static bool parse(std::string_view text, const Resolver& resolve, Expression& out,
                      std::string& error);

    // Division and remainder by zero give 0, and so does a result that is not a number; an
    // overflow gives the largest finite number of its sign.
    double evaluate(const ValueOf& valueOf) const;
    const std::vector<Handle>& references() const { return references_; }
    // The number of terms, which is what an evaluation costs.
    std::size_t size() const { return nodes_.size(); }

private:
    enum class Op {
        Number,
        Reference,
        Negate,
        Not,
        Add,
        Sub,
        Mul,
        Div,
        Mod,
        Eq,
        Ne,
        Lt,
        Le,
        Gt,
        Ge,
        And,
        Or
    };
    struct Node {
        Op op;
        double number = 0;
        Handle reference = -1;
        int left = -1;
        int right = -1;
    };
    class Parser;

    double evaluate(int node, const ValueOf& valueOf) const;

    std::vector<Node> nodes_;
    std::vector<Handle> references_;
    int root_ = -1;
};

} // namespace zkdm
