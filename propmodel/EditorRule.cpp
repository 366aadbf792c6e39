/*
 * Reads the traits that decide a property row's editor and maps them to a spinner, a drop-down
 * list or an edit field; ChooseEditor depends only on the traits struct.
 */
#include "propmodel/EditorRule.h"

#include "devaccess/Property.h"

ItemKind ChooseEditor(const EditorTraits& traits) {
    // A dictionary on a read-only property gives an edit field, not a list.
    const bool dropDown = traits.hasDictionary && traits.writable;
    switch (traits.type) {
    case ZK_CT_PROP_INT:
    case ZK_CT_PROP_FLOAT:
        // A limited number with several values in one row gets no spinner: e.g. valueCount 3
        // without the vector flag leads to an edit field.
        if (traits.hasLimit && (traits.showAsVector || traits.valueCount == 1) &&
            !traits.hasDictionary && traits.writable) {
            return ItemKind::Spinner;
        }
        return dropDown ? ItemKind::ComboBox : ItemKind::Edit;
    case ZK_CT_PROP_INT64:
        // 64-bit integers never get a spinner.
        return dropDown ? ItemKind::ComboBox : ItemKind::Edit;
    default:
        return ItemKind::Edit;
    }
}

EditorTraits ReadEditorTraits(const Tolvex::revavaz::Property& property) {
    EditorTraits traits;
    traits.type = property.type();
    const int flags = property.flags();
    traits.writable = (flags & ZK_CF_WRITE) != 0;
    if (traits.type != ZK_CT_PROP_INT && traits.type != ZK_CT_PROP_FLOAT &&
        traits.type != ZK_CT_PROP_INT64) {
        return traits; // texts and pointers always get an edit field
    }
    // For other types these traits keep their false and zero defaults.
    traits.showAsVector = (flags & ZK_CF_SHOULD_BE_DISPLAYED_AS_LIST) != 0;
    traits.hasDictionary = property.dictSize() > 0;
    traits.hasLimit = property.isConstDefined(ZK_VAL_MIN) || property.isConstDefined(ZK_VAL_MAX);
    traits.valueCount = property.valCount();
    return traits;
}
