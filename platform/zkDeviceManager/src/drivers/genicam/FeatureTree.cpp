/*
 * Mirrors an open camera's GenICam feature nodes in the store and keeps them in step. build()
 * walks the categories below "Root" through camera_, reusing or creating a list per category and a
 * property or method per feature. It records each bound property in bindings_, and byHandle_ maps
 * the handle to its index there. read() starts from the stored data and overlays what the camera
 * reports; refresh() uses it to update the store and move its counters, while write() and
 * writeChanged() push stored values to the camera. Command methods call refresh() after they run.
 */
#include "FeatureTree.h"

#include "core/store/TreeBuilder.h"

#include <cfloat>
#include <cmath>

namespace zkdm::genicam {
namespace {

// Categories that contain each other would otherwise be walked forever.
constexpr int kMaxCategoryDepth = 16;

// The description is preferred; an empty one falls back to the tooltip, and with neither the text
// is "".
std::string documentationOf(ArvGcFeatureNode* node) {
    const char* description = arv_gc_feature_node_get_description(node);
    if (description != nullptr && *description != '\0') {
        return description;
    }
    const char* tooltip = arv_gc_feature_node_get_tooltip(node);
    return tooltip != nullptr ? tooltip : "";
}

// The one Error is reused: each out() clears the previous error first. An error while checking
// availability counts as unavailable, an error while checking the lock counts as unlocked, and a
// feature is writable only when it is available, unlocked and has RW or WO access.
std::int32_t flagsOf(ArvGcFeatureNode* node) {
    Error error;
    const bool available = arv_gc_feature_node_is_available(node, error.out()) && !error;
    const bool locked = arv_gc_feature_node_is_locked(node, error.out()) && !error;
    const ArvGcAccessMode access = arv_gc_feature_node_get_actual_access_mode(node);
    const bool writable =
        (access == ARV_GC_ACCESS_MODE_RW || access == ARV_GC_ACCESS_MODE_WO) && !locked;
    std::int32_t flags = writable && available ? ZK_CF_WRITE : 0;
    if (!available || arv_gc_feature_node_get_visibility(node) == ARV_GC_VISIBILITY_INVISIBLE) {
        flags |= ZK_CF_HIDDEN;
    }
    return flags;
}

// A Float feature without an increment reports the smallest double.
std::optional<Number> floatIncrement(double inc) {
    // Non-finite increments, and those no larger than DBL_MIN, give no step constant; an increment
    // of 0.5 gives step 0.5.
    if (!std::isfinite(inc) || inc <= DBL_MIN) {
        return std::nullopt;
    }
    return Number{0, inc};
}

// Values and texts are paired by position, only when both lists came back and have the same
// length; otherwise the dictionary is empty. Both arrays are freed on every path.
std::vector<Choice> availableEntries(ArvGcEnumeration* enumeration) {
    Error error;
    guint count = 0;
    gint64* values = arv_gc_enumeration_dup_available_int_values(enumeration, &count, error.out());
    guint textCount = 0;
    const char** texts =
        arv_gc_enumeration_dup_available_string_values(enumeration, &textCount, error.out());
    std::vector<Choice> choices;
    if (values != nullptr && texts != nullptr && count == textCount) {
        for (guint i = 0; i < count; ++i) {
            choices.push_back(Choice{texts[i], Number{values[i], 0}});
        }
    }
    g_free(values);
    g_free(static_cast<void*>(texts));
    return choices;
}

// Order-sensitive: the same entries in another order count as changed.
bool sameChoices(const std::vector<Choice>& a, const std::vector<Choice>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].text != b[i].text || !(a[i].value == b[i].value)) {
            return false;
        }
    }
    return true;
}

// The error code of a write the camera refused; ZK_OK when it did not.
zkResult refusal(const Error& error) {
    const GError* raw = error.get();
    if (raw != nullptr && raw->domain == ARV_GC_ERROR) {
        switch (raw->code) {
        case ARV_GC_ERROR_READ_ONLY:
            return PH_NO_WRITE_RIGHTS;
        case ARV_GC_ERROR_OUT_OF_RANGE:
        case ARV_GC_ERROR_ENUM_ENTRY_NOT_FOUND:
            return PH_INVALID_VALUE;
        default:
            break;
        }
    }
    return raw != nullptr ? DEV_UNKNOWN_ERROR : ZK_OK;
}

} // namespace

bool FeatureTree::build(ComponentStore& store, std::uint32_t segment, Handle base,
                        ArvDevice* camera) {
    // Bindings of an earlier camera are dropped first, and camera_ must be set before the walk,
    // because buildCategory looks features up through it. A camera without a Root category
    // succeeds with nothing bound.
    unbind();
    camera_ = camera;
    ArvGcNode* root = arv_device_get_feature(camera, "Root");
    if (root == nullptr || !ARV_IS_GC_CATEGORY(root)) {
        return true;
    }
    return buildCategory(store, segment, base, ARV_GC_CATEGORY(root), 0);
}

void FeatureTree::unbind() {
    // Both containers are cleared together so that no index in byHandle_ points past bindings_.
    camera_ = nullptr;
    bindings_.clear();
    byHandle_.clear();
}

bool FeatureTree::buildCategory(ComponentStore& store, std::uint32_t segment, Handle list,
                                ArvGcCategory* category, int depth) {
    // Root is depth 0, so categories nested more than 16 levels down are skipped silently and
    // still count as success.
    if (depth > kMaxCategoryDepth) {
        return true;
    }
    TreeBuilder b(store, segment);
    for (const GSList* l = arv_gc_category_get_features(category); l != nullptr; l = l->next) {
        ArvGcNode* node = arv_device_get_feature(camera_, static_cast<const char*>(l->data));
        if (node == nullptr || !ARV_IS_GC_FEATURE_NODE(node)) {
            continue;
        }
        auto* feature = ARV_GC_FEATURE_NODE(node);
        Error error;
        if (!arv_gc_feature_node_is_implemented(feature, error.out())) {
            continue;
        }
        // A list that already has the category's name is reused, so rebuilding keeps the existing
        // components. A new list takes only the hidden flag from the feature, never the write
        // flag.
        if (ARV_IS_GC_CATEGORY(node)) {
            const char* name = arv_gc_feature_node_get_name(feature);
            Handle sub = store.findChild(list, name);
            if (sub == -1) {
                sub = b.list(list, name, documentationOf(feature), flagsOf(feature) & ZK_CF_HIDDEN);
            }
            // A failure to create a list, or any failure in a nested category, stops the whole
            // walk at once; components created up to then remain.
            if (sub == -1 ||
                !buildCategory(store, segment, sub, ARV_GC_CATEGORY(node), depth + 1)) {
                return false;
            }
        } else if (!buildFeature(store, segment, list, feature)) {
            return false;
        }
    }
    return true;
}

bool FeatureTree::buildFeature(ComponentStore& store, std::uint32_t segment, Handle list,
                               ArvGcFeatureNode* node) {
    TreeBuilder b(store, segment);
    const std::string name = arv_gc_feature_node_get_name(node);
    // A component that already has this name is reused instead of created, so rebuilding for a
    // reopened camera keeps its handles.
    const Handle existing = store.findChild(list, name);
    if (ARV_IS_GC_COMMAND(node)) {
        auto* command = ARV_GC_COMMAND(node);
        // refresh() runs even when the command failed, and the result reports only the command's
        // own error.
        MethodAction action = [this, command](MethodCall& call) {
            Error error;
            arv_gc_command_execute(command, error.out());
            // A command may change any value (a start locks the image format).
            refresh(call.store);
            return error ? DEV_UNKNOWN_ERROR : ZK_OK;
        };
        // Only a component that already is a method gets the new action; otherwise a new method is
        // requested under the same name.
        if (existing != -1 && store.raw(existing).method) {
            store.raw(existing).method->action = std::move(action);
            return true;
        }
        return b.method(list, name, documentationOf(node), std::move(action)) != -1;
    }
    Kind kind{};
    Handle h = -1;
    // Enumerations are Integers too: they are told apart first.
    if (ARV_IS_GC_ENUMERATION(node)) {
        kind = Kind::Enumeration;
        // The created property holds a placeholder 0 with flags 0; the real value, limits and
        // flags come from read() below.
        h = existing != -1 ? existing : b.integer64(list, name, 0, 0, documentationOf(node));
    } else if (ARV_IS_GC_BOOLEAN(node)) {
        kind = Kind::Boolean;
        // A Boolean is an Int32 with a False/True dictionary, so its text shows the entry names.
        h = existing != -1 ? existing
                           : b.integer(list, name, 0, 0, documentationOf(node),
                                       withChoices(intChoices({{"False", 0}, {"True", 1}})));
    } else if (ARV_IS_GC_INTEGER(node)) {
        kind = Kind::Integer;
        h = existing != -1 ? existing : b.integer64(list, name, 0, 0, documentationOf(node));
    } else if (ARV_IS_GC_FLOAT(node)) {
        kind = Kind::Float;
        h = existing != -1 ? existing : b.real(list, name, 0, 0, documentationOf(node));
    } else if (ARV_IS_GC_STRING(node)) {
        kind = Kind::String;
        h = existing != -1 ? existing : b.text(list, name, "", 0, documentationOf(node));
    } else {
        // Raw registers and the like have no value the tree can show.
        return true;
    }
    if (h == -1) {
        return false;
    }
    // A component of the same name that has no property data, such as a list or a method, is left
    // unbound.
    if (!store.raw(h).property) {
        return true;
    }
    const Binding binding{h, node, kind};
    Component& c = store.raw(h);
    Reading reading = read(binding, *c.property);
    // The camera's current state becomes the default. Flags are replaced wholesale, and the index
    // is stored before push_back, so it equals the new binding's position.
    reading.data.commitAsDefault();
    *c.property = std::move(reading.data);
    c.flags = reading.flags;
    byHandle_.emplace(h, bindings_.size());
    bindings_.push_back(binding);
    return true;
}

FeatureTree::Reading FeatureTree::read(const Binding& binding, const PropertyData& current) const {
    // Starting from a copy of the stored data means a value the camera fails to report keeps its
    // stored one. A limit that fails to read becomes absent instead.
    Reading r{current, flagsOf(binding.node)};
    PropertyData& d = r.data;
    Error error;
    GObject* node = G_OBJECT(binding.node);
    switch (binding.kind) {
    case Kind::Enumeration: {
        auto* enumeration = ARV_GC_ENUMERATION(node);
        // The dictionary is replaced by the entries available now. Enumerations get no limits.
        d.setDictionary(availableEntries(enumeration));
        const gint64 value = arv_gc_enumeration_get_int_value(enumeration, error.out());
        if (!error) {
            d.store(0, Number{value, 0});
        }
        break;
    }
    case Kind::Boolean: {
        const gboolean value = arv_gc_boolean_get_value(ARV_GC_BOOLEAN(node), error.out());
        if (!error) {
            // Any nonzero camera value is stored as 1, matching the False/True dictionary.
            d.store(0, Number{value ? 1 : 0, 0});
        }
        break;
    }
    case Kind::Integer: {
        auto* integer = ARV_GC_INTEGER(node);
        const gint64 value = arv_gc_integer_get_value(integer, error.out());
        if (!error) {
            d.store(0, Number{value, 0});
        }
        const gint64 min = arv_gc_integer_get_min(integer, error.out());
        d.setConstant(ZK_VAL_MIN, error ? std::nullopt : std::optional(Number{min, 0}));
        const gint64 max = arv_gc_integer_get_max(integer, error.out());
        d.setConstant(ZK_VAL_MAX, error ? std::nullopt : std::optional(Number{max, 0}));
        const gint64 inc = arv_gc_integer_get_inc(integer, error.out());
        d.setConstant(ZK_VAL_STEP,
                      error || inc <= 1 ? std::nullopt : std::optional(Number{inc, 0}));
        break;
    }
    case Kind::Float: {
        auto* real = ARV_GC_FLOAT(node);
        const double value = arv_gc_float_get_value(real, error.out());
        if (!error) {
            d.store(0, Number{0, value});
        }
        const double min = arv_gc_float_get_min(real, error.out());
        d.setConstant(ZK_VAL_MIN, error ? std::nullopt : std::optional(Number{0, min}));
        const double max = arv_gc_float_get_max(real, error.out());
        d.setConstant(ZK_VAL_MAX, error ? std::nullopt : std::optional(Number{0, max}));
        const double inc = arv_gc_float_get_inc(real, error.out());
        d.setConstant(ZK_VAL_STEP, error ? std::nullopt : floatIncrement(inc));
        break;
    }
    case Kind::String: {
        const char* value = arv_gc_string_get_value(ARV_GC_STRING(node), error.out());
        // A null string keeps the stored text.
        if (!error && value != nullptr) {
            d.storeText(0, value);
        }
        break;
    }
    }
    return r;
}

// Value 0 is compared both as text and as number. For a dictionary value the text also changes
// when its entry text changes, for example an Enumeration entry 3 that was renamed.
bool FeatureTree::sameValue(const PropertyData& a, const PropertyData& b) {
    std::string textA;
    std::string textB;
    Number numberA;
    Number numberB;
    a.text(0, textA);
    b.text(0, textB);
    a.number(0, numberA);
    b.number(0, numberB);
    return textA == textB && numberA == numberB;
}

void FeatureTree::writeChanged(const ComponentStore& store) const {
    // Every feature is read fresh from the camera, and only writable, differing values are
    // written, in the order they were bound. Write results are not reported.
    for (const Binding& binding : bindings_) {
        const Component& c = store.raw(binding.handle);
        if ((c.flags & ZK_CF_WRITE) != 0 &&
            !sameValue(read(binding, *c.property).data, *c.property)) {
            write(binding.handle, *c.property);
        }
    }
}

void FeatureTree::refresh(ComponentStore& store) const {
    for (const Binding& binding : bindings_) {
        Component& c = store.raw(binding.handle);
        Reading r = read(binding, *c.property);
        PropertyData& now = *c.property;
        // Attribute changes are flags, entries and any of the three limits; value changes are
        // tracked separately, so each counter moves only for its own kind of change.
        bool attributes = r.flags != c.flags || !sameChoices(r.data.dictionary(), now.dictionary());
        for (std::int32_t which : {ZK_VAL_MAX, ZK_VAL_MIN, ZK_VAL_STEP}) {
            attributes = attributes || r.data.constant(which) != now.constant(which);
        }
        const bool value = !sameValue(now, r.data);
        // The store takes the reading whether or not anything changed.
        now = std::move(r.data);
        // r.flags is still valid after the move, because only r.data was moved.
        c.flags = r.flags;
        if (attributes) {
            store.touchAttributes(binding.handle);
        }
        if (value) {
            store.touch(binding.handle);
        }
    }
}

zkResult FeatureTree::write(Handle property, const PropertyData& proposed) const {
    const auto found = byHandle_.find(property);
    // A handle not bound to a feature is accepted without touching the camera.
    if (found == byHandle_.end()) {
        return ZK_OK;
    }
    const Binding& binding = bindings_[found->second];
    GObject* node = G_OBJECT(binding.node);
    Error error;
    Number n;
    // Only value 0 is written: Enumerations by integer value, Booleans as nonzero, and Strings by
    // their text.
    proposed.number(0, n);
    switch (binding.kind) {
    case Kind::Enumeration:
        arv_gc_enumeration_set_int_value(ARV_GC_ENUMERATION(node), n.i, error.out());
        break;
    case Kind::Boolean:
        arv_gc_boolean_set_value(ARV_GC_BOOLEAN(node), n.i != 0, error.out());
        break;
    case Kind::Integer:
        arv_gc_integer_set_value(ARV_GC_INTEGER(node), n.i, error.out());
        break;
    case Kind::Float:
        arv_gc_float_set_value(ARV_GC_FLOAT(node), n.d, error.out());
        break;
    case Kind::String: {
        std::string text;
        proposed.text(0, text);
        arv_gc_string_set_value(ARV_GC_STRING(node), text.c_str(), error.out());
        break;
    }
    }
    return refusal(error);
}

} // namespace zkdm::genicam
