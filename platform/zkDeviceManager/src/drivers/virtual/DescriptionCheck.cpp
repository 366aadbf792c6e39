/*
 * Walks a fully read description tree and throws DescriptionError at the first rule or method that
 * names something it cannot use. checkList descends list by list and carries the chain of
 * enclosing lists, so resolveDescriptionPath can follow relative paths and '..' from the list that
 * holds each rule or method. Expressions are parsed here only to check them: the resolver answers
 * 0 for a usable property and -1 otherwise, and the parsed Expression is discarded.
 */
#include "DescriptionCheck.h"

#include "Expression.h"

#include <algorithm>

namespace zkdm {
namespace {

// ancestors is taken by value, so each branch of the recursion adds its own list without touching
// its siblings' chain. After the push_back the chain ends with this list, where the paths of its
// rules and methods start.
void checkList(const ComponentDescription& list,
               std::vector<const ComponentDescription*> ancestors) {
    ancestors.push_back(&list);
    for (const RuleDescription& r : list.rules) {
        const ComponentDescription* target = resolveDescriptionPath(ancestors, r.target);
        if (!target || target->kind != ComponentDescription::Kind::Property) {
            throw DescriptionError{r.line, "rule target '" + r.target + "' is not a property"};
        }
        for (const auto& [attribute, text] : r.expressions) {
            // Writable and Visible give a truth value, so any property may take them. Min, Max,
            // Step and Value need a numeric target that is not a pointer. A Max rule on a text
            // property fails the first test, and on a pointer property the second.
            bool numeric = attribute == RuleAttribute::Writable ||
                           attribute == RuleAttribute::Visible || target->property->isNumeric();
            if (!numeric ||
                (attribute != RuleAttribute::Writable && attribute != RuleAttribute::Visible &&
                 target->property->kind() == ValueKind::Pointer)) {
                throw DescriptionError{r.line, "rule target '" + r.target + "' is not numeric"};
            }
            Expression e;
            std::string error;
            // A referenced property must be numeric, not a pointer, and hold at least one value,
            // so evaluation has a number to read. The 0 only stands for success here.
            auto resolve = [&](std::string_view path) -> Handle {
                const ComponentDescription* p = resolveDescriptionPath(ancestors, path);
                bool usable = p && p->kind == ComponentDescription::Kind::Property &&
                              p->property->isNumeric() &&
                              p->property->kind() != ValueKind::Pointer && p->property->count() > 0;
                return usable ? 0 : -1;
            };
            if (!Expression::parse(text, resolve, e, error)) {
                throw DescriptionError{r.line, error};
            }
        }
    }
    // Methods may target only properties, except a 'restore' method, which may also target a whole
    // list.
    for (const ComponentDescription& c : list.children) {
        if (c.kind == ComponentDescription::Kind::List) {
            checkList(c, ancestors);
        } else if (c.kind == ComponentDescription::Kind::Method) {
            for (const std::string& path : c.targets) {
                const ComponentDescription* t = resolveDescriptionPath(ancestors, path);
                bool fits =
                    t && (t->kind == ComponentDescription::Kind::Property ||
                          (c.action == "restore" && t->kind == ComponentDescription::Kind::List));
                if (!fits) {
                    throw DescriptionError{c.line, "method '" + c.name + "': target '" + path +
                                                       "' is not a property" +
                                                       (c.action == "restore" ? " or list" : "")};
                }
            }
        }
    }
}

} // namespace

void checkReferences(const ComponentDescription& list) {
    // An empty chain to start with means that '..' at the top list finds nothing.
    checkList(list, {});
}

const ComponentDescription*
resolveDescriptionPath(std::vector<const ComponentDescription*> ancestors, std::string_view path) {
    // Empty segments and '.' are skipped, so 'a//b/' and './a/b' both reach a/b. '..' never pops
    // the outermost list. Going down needs a list with a child of exactly that name; with
    // duplicate names the first child wins. An empty path answers the list that holds it.
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (ancestors.size() < 2) {
                return nullptr;
            }
            ancestors.pop_back();
            continue;
        }
        const ComponentDescription* list = ancestors.back();
        if (list->kind != ComponentDescription::Kind::List) {
            return nullptr;
        }
        auto it = std::find_if(list->children.begin(), list->children.end(),
                               [&](const ComponentDescription& c) { return c.name == part; });
        if (it == list->children.end()) {
            return nullptr;
        }
        ancestors.push_back(&*it);
    }
    return ancestors.back();
}

} // namespace zkdm
