/*
 * Constructing a collection opens its device before anything else binds.
 */
#include "devaccess/ComponentCollection.h"

#include "devaccess/Device.h"

namespace Tolvex::revavaz {

ComponentCollection::ComponentCollection(Device* device) {
    device->open();
}

} // namespace Tolvex::revavaz
