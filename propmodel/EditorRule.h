#pragma once

#include "propmodel/CPropData.h"

namespace Tolvex::revavaz {
class Property;
}

// What the editor choice depends on, read from a property.
struct EditorTraits {
    int type = 0;
    bool writable = false;
    bool hasDictionary = false;
    bool hasLimit = false; // a minimum or a maximum is defined
    bool showAsVector = false;
    int valueCount = 0;
};

// The editor a property's row gets: a spinner for a writable number with a limit and no
// dictionary (one value, or shown element by element), a drop-down list for a writable
// number with a dictionary, an edit field for everything else.
ItemKind ChooseEditor(const EditorTraits& traits);
EditorTraits ReadEditorTraits(const Tolvex::revavaz::Property& property);
