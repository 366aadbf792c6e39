#include "ComponentCollection.h"

#include "Device.h"

namespace Tolvex::revavaz {

ComponentCollection::ComponentCollection(Device* device) {
    device->open();
}

} // namespace Tolvex::revavaz
