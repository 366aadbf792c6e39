// The GenICam feature tree of an open camera as components below the setting list "Base":
// each category becomes a list, each Integer, Float, Enumeration, Boolean and String feature a
// property with the camera's limits, increment, available entries, access and visibility, and
// each Command a method. Keeps which component stands for which feature, reads values and
// attributes from the camera into the store and writes values to the camera. Every call is
// made with the library's write lock held, which also keeps the camera to one thread at once.
#pragma once

#include "Aravis.h"
#include "core/store/ComponentStore.h"

#include <unordered_map>
#include <vector>

namespace zkdm::genicam {

class FeatureTree {
public:
    // Binds the categories and features below the camera's "Root" category to entries of
    // `base` of the same names, creating those it does not have yet; the values the camera has
    // now become their defaults. False when the segment fills up.
    bool build(ComponentStore& store, std::uint32_t segment, Handle base, ArvDevice* camera);
    // The camera closed: its features are bound no more.
    void unbind();

    bool contains(Handle h) const { return byHandle_.contains(h); }

    // Reads every feature's value, limits, entries and flags from the camera again; the
    // counters of what changed move.
    void refresh(ComponentStore& store) const;

    // Writes value 0 of `proposed` to the feature of `property`: ZK_OK, or the error code of
    // why the camera refused it.
    zkResult write(Handle property, const PropertyData& proposed) const;

    // Writes every writable feature whose value in the store is not the camera's to the
    // camera, in tree order.
    void writeChanged(const ComponentStore& store) const;

private:
    enum class Kind { Integer, Float, Enumeration, Boolean, String };
    struct Binding {
        Handle handle;
        ArvGcFeatureNode* node;
        Kind kind;
    };
    // A feature's state as the camera reports it.
    struct Reading {
        PropertyData data;
        std::int32_t flags;
    };

    bool buildCategory(ComponentStore& store, std::uint32_t segment, Handle list,
                       ArvGcCategory* category, int depth);
    bool buildFeature(ComponentStore& store, std::uint32_t segment, Handle list,
                      ArvGcFeatureNode* node);
    Reading read(const Binding& binding, const PropertyData& current) const;
    static bool sameValue(const PropertyData& a, const PropertyData& b);

    ArvDevice* camera_ = nullptr;
    std::vector<Binding> bindings_;
    std::unordered_map<Handle, std::size_t> byHandle_;
};

} // namespace zkdm::genicam
