// The rules and methods of a virtual device, and the changes they make as one: a change
// that cannot be completed is taken back whole.
#include "VirtualDevice.h"

#include <algorithm>
#include <cmath>

namespace zkdm {
namespace {

// Doubles pass through in d. Integer kinds are truncated toward zero, then clamped to the signed
// 32- or 64-bit range. For example, 3.9e10 as Int32 becomes 2147483647, and -2.7 becomes -2.
Number asNumber(ValueKind kind, double value) {
    if (kind == ValueKind::Double) {
        return Number{0, value};
    }
    double limit = kind == ValueKind::Int32 ? 2147483647.0 : 9.2233720368547748e18;
    double clamped = std::clamp(std::trunc(value), -limit - 1, limit);
    return Number{static_cast<std::int64_t>(clamped), 0};
}

} // namespace

// Picks a callable by the description's action name. "restore" and the fallback assign capture
// this device, the method's handle and a copy of its targets. They resolve each target path from
// the method's parent when the call runs, not when the action is built.
MethodAction VirtualDevice::actionFor(const ComponentDescription& method, Handle handle) {
    if (method.action == "sum") {
        return [](MethodCall& call) -> zkResult {
            double sum = 0;
            // Arguments that do not parse as numbers count as nothing. For example, "2.5", "x" and
            // "4" sum to 6.5, which is returned as the Int32 6.
            for (const std::string& argument : call.arguments) {
                double value = 0;
                if (parseDouble(argument, value)) {
                    sum += value;
                }
            }
            call.result = asNumber(ValueKind::Int32, sum).i;
            return ZK_OK;
        };
    }
    if (method.action == "fail") {
        // "fail" makes the description's code the call's result code, while "none" succeeds and
        // puts that code in call.result.
        return [code = method.code](MethodCall&) -> zkResult { return code; };
    }
    if (method.action == "none") {
        return [result = method.code](MethodCall& call) -> zkResult {
            call.result = result;
            return ZK_OK;
        };
    }
    std::vector<std::string> targets = method.targets;
    if (method.action == "restore") {
        return [this, handle, targets](MethodCall& call) -> zkResult {
            // Only the first target path is used; every property below it is reset.
            Handle target = call.store.resolvePath(call.store.raw(handle).parent, targets.front());
            if (target == -1) {
                return PH_COMPONENT_NOT_FOUND;
            }
            return asOneChange(call.store, kChangeBudget, [&] {
                call.store.forEachBelow(target, [&](Handle h, Component& c) {
                    // Each property that is not at its default is journaled before its reset, and
                    // its dependents follow it. If their cascade is refused, the whole restore is
                    // rolled back.
                    if (c.property && !c.property->isDefault()) {
                        remember(call.store, h);
                        c.property->restoreDefault();
                        changedHere(call.store, h);
                    }
                });
                return ZK_OK;
            });
        };
    }
    // assign: the arguments are written one by one, in the order of the targets, each as
    // writeString would write it (write rights, limits, the device's consent), and the rules
    // reading a target run before the next one is written: a target may need the limits an
    // earlier one sets. The call is all or nothing: a refused target, or rules that do not
    // settle, take back every change the call made, rules included.
    return [this, handle, targets](MethodCall& call) -> zkResult {
        return asOneChange(call.store, kChangeBudget, [&] {
            zkResult r = ZK_OK;
            // The loop stops at the first refused target. asOneChange then undoes the earlier
            // targets and the rules they set off.
            for (std::size_t i = 0; i < targets.size() && r == ZK_OK; ++i) {
                Handle target = call.store.resolvePath(call.store.raw(handle).parent, targets[i]);
                r = assignOne(call, target, call.arguments[i]);
            }
            return r;
        });
    };
}

zkResult VirtualDevice::assignOne(MethodCall& call, Handle target, const std::string& argument) {
    if (target == -1) {
        return PH_COMPONENT_NOT_FOUND;
    }
    // Journaling before the write lets a rollback restore the target's value, limits and flags,
    // even when writeValue refuses it.
    remember(call.store, target);
    return call.writeValue(target, argument);
}

void VirtualDevice::remember(const ComponentStore& store, Handle property) {
    // Outside a change nothing is saved. Inside one, only the first save of a property is kept, so
    // each journal entry holds that property's state from before the change began.
    if (change_ == nullptr || !change_->saved.insert(property).second) {
        return;
    }
    const Component& c = store.raw(property);
    change_->journal.push_back({property, *c.property, c.flags});
}

void VirtualDevice::rollBack(ComponentStore& store, std::vector<SavedProperty>& journal) {
    for (auto saved = journal.rbegin(); saved != journal.rend(); ++saved) {
        Component& c = store.raw(saved->handle);
        // Attributes are touched only when the flags or the max, min or step constants differ from
        // the saved ones, but the value is always touched.
        bool attributes = c.flags != saved->flags;
        for (std::int32_t which : {ZK_VAL_MAX, ZK_VAL_MIN, ZK_VAL_STEP}) {
            attributes = attributes || c.property->constant(which) != saved->data.constant(which);
        }
        *c.property = std::move(saved->data);
        c.flags = saved->flags;
        if (attributes) {
            store.touchAttributes(saved->handle);
        }
        store.touch(saved->handle);
    }
}

// Walks the description and its nested lists depth first. Each rule's cost is 1 plus the size of
// its expressions. rulesReading_ maps every handle an expression reads to the rule's index, which
// is taken before push_back so that it equals the rule's position in rules_.
void VirtualDevice::collectRules(ComponentStore& store, Handle list,
                                 const ComponentDescription& description) {
    // The trees are collected before they are published.
    auto resolve = [&](std::string_view path) { return store.resolvePath(list, path, true); };
    for (const RuleDescription& r : description.rules) {
        Rule rule{resolve(r.target), {}, r.line, 1};
        for (const auto& [attribute, text] : r.expressions) {
            Expression e;
            std::string error;
            // The description was checked when it was read, so every path resolves.
            Expression::parse(text, resolve, e, error);
            rule.cost += e.size();
            rule.expressions.emplace_back(attribute, std::move(e));
        }
        std::size_t index = rules_.size();
        for (const auto& [attribute, e] : rule.expressions) {
            for (Handle read : e.references()) {
                rulesReading_.emplace(read, index);
            }
        }
        rules_.push_back(std::move(rule));
    }
    for (const ComponentDescription& child : description.children) {
        if (child.kind == ComponentDescription::Kind::List) {
            // Only list children are descended into; a list that is not found is skipped.
            Handle h = store.findChild(list, child.name, true);
            if (h != -1) {
                collectRules(store, h, child);
            }
        }
    }
}

void VirtualDevice::changedHere(ComponentStore& store, Handle property) {
    store.touch(property);
    follow(store, property);
}

void VirtualDevice::runRule(ComponentStore& store, const Rule& rule) {
    // Rules also run on the trees of a closed device, whose components are not alive.
    Component* target = rule.target == -1 ? nullptr : &store.raw(rule.target);
    // The rule is skipped when its target is missing or holds no property, or when the change
    // cannot pay for it.
    if (target == nullptr || !target->property || !afford(rule)) {
        return;
    }
    remember(store, rule.target);
    PropertyData& p = *target->property;
    // A referenced property that is missing, holds no property or is not a readable number counts
    // as 0.
    auto valueOf = [&](Handle h) -> double {
        const Component* c = h == -1 ? nullptr : &store.raw(h);
        Number n;
        if (c == nullptr || !c->property || c->property->number(0, n) != ZK_OK) {
            return 0;
        }
        return c->property->kind() == ValueKind::Double ? n.d : static_cast<double>(n.i);
    };
    bool attributes = false;
    bool value = false;
    for (const auto& [attribute, expression] : rule.expressions) {
        double result = expression.evaluate(valueOf);
        auto setConstant = [&](std::int32_t which) {
            Number n = asNumber(p.kind(), result);
            if (p.constant(which) != n) {
                p.setConstant(which, n);
                attributes = true;
            }
        };
        auto setFlag = [&](std::int32_t flag, bool on) {
            std::int32_t flags = on ? (target->flags | flag) : (target->flags & ~flag);
            attributes = attributes || flags != target->flags;
            target->flags = flags;
        };
        switch (attribute) {
        case RuleAttribute::Min:
            setConstant(ZK_VAL_MIN);
            break;
        case RuleAttribute::Max:
            setConstant(ZK_VAL_MAX);
            break;
        case RuleAttribute::Step:
            setConstant(ZK_VAL_STEP);
            break;
        case RuleAttribute::Writable:
            // Writable sets the write flag when the expression is nonzero, and Visible sets the
            // hidden flag when it is zero.
            setFlag(ZK_CF_WRITE, result != 0);
            break;
        case RuleAttribute::Visible:
            setFlag(ZK_CF_HIDDEN, result == 0);
            break;
        case RuleAttribute::Value: {
            Number n = asNumber(p.kind(), result);
            Number old;
            // The value is stored when the property is empty, unreadable or different, so an
            // unchanged result sets nothing off.
            if (p.count() == 0 || p.number(0, old) != ZK_OK || !(old == n)) {
                p.store(0, n);
                value = true;
            }
            break;
        }
        }
    }
    if (attributes) {
        store.touchAttributes(rule.target);
        // After new limits or flags, the value is clamped to the limits, and a clamp that moves it
        // counts as a value change.
        value = p.clampToLimits() || value;
    }
    if (value) {
        // This re-enters follow, so the rules reading the target run in turn, within the same
        // budget and depth guard.
        changedHere(store, rule.target);
    }
}

bool VirtualDevice::afford(const Rule& rule) {
    // Outside a change, rules run without limit. Once a change is refused, every later rule in it
    // is skipped. Otherwise the cost is deducted: 100000 minus a rule costing 4 leaves 99996.
    if (change_ == nullptr) {
        return true;
    }
    if (change_->refusal != ZK_OK) {
        return false;
    }
    if (rule.cost > change_->budget) {
        change_->refusal = PH_VALIDATION_FAILED;
        refusedLine_ = rule.line;
        return false;
    }
    change_->budget -= rule.cost;
    return true;
}

zkResult VirtualDevice::valueChanged(ComponentStore& store, Handle property) {
    // A value changed from outside runs its dependents as a change of its own, which is rolled
    // back when the cascade is refused.
    return asOneChange(store, kChangeBudget, [&] {
        follow(store, property);
        return ZK_OK;
    });
}

void VirtualDevice::follow(ComponentStore& store, Handle property) {
    // Rules that feed each other stop after a few rounds; the budget of the change bounds
    // how many rules those rounds may run.
    if (cascadeDepth_ > 16 || (change_ != nullptr && change_->refusal != ZK_OK)) {
        return;
    }
    ++cascadeDepth_;
    // While the device is open, a new request count is applied to the acquisition, and a failure
    // refuses the whole change.
    if (property == requestCount_ && open_) {
        if (zkResult r = applyRequestCount(store); r != ZK_OK && change_ != nullptr) {
            change_->refusal = r;
        }
    }
    auto [first, last] = rulesReading_.equal_range(property);
    std::vector<std::size_t> affected;
    for (auto it = first; it != last; ++it) {
        affected.push_back(it->second);
    }
    for (std::size_t index : affected) {
        runRule(store, rules_[index]);
    }
    --cascadeDepth_;
}

zkResult VirtualDevice::asOneChange(ComponentStore& store, std::size_t budget,
                                    const std::function<zkResult()>& body) {
    // A nested call joins the outer change: it shares that change's budget and journal, and the
    // outer call decides on any rollback.
    if (change_ != nullptr) {
        return body();
    }
    Change change{budget, {}, {}};
    change_ = &change;
    zkResult r = body();
    if (r == ZK_OK) {
        // An error from the body takes precedence; otherwise a refusal recorded during the cascade
        // fails the change.
        r = change.refusal;
    }
    // change_ is cleared before the rollback, so the pointer never outlives the stack Change.
    change_ = nullptr;
    if (r != ZK_OK) {
        rollBack(store, change.journal);
    }
    return r;
}

zkResult VirtualDevice::runRulesFrom(ComponentStore& store, std::size_t first) {
    // The budget is one full pass over the rules plus the usual allowance, so the pass itself can
    // always be paid. For example, rules costing 3, 5 and 2 give 100010.
    std::size_t pass = 0;
    for (std::size_t i = first; i < rules_.size(); ++i) {
        pass += rules_[i].cost;
    }
    return asOneChange(store, pass + kChangeBudget, [&] {
        for (std::size_t i = first; i < rules_.size(); ++i) {
            runRule(store, rules_[i]);
        }
        return ZK_OK;
    });
}

} // namespace zkdm
