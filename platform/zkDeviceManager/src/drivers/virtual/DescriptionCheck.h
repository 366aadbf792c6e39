// The checks of a description that need the whole tree read first: paths of rules and
// methods. Used by the description reader only.
#pragma once

#include "Description.h"

#include <string>

namespace zkdm {

// Thrown inside the description reader only; parseDescription turns it into the error text.
struct DescriptionError {
    int line;
    std::string what;
};

// Checks that every rule and method of `list` and the lists below it names what it needs:
// properties, numeric where a rule reads or sets a number, and expressions that parse.
// Throws DescriptionError for the first that does not.
void checkReferences(const ComponentDescription& list);

} // namespace zkdm
