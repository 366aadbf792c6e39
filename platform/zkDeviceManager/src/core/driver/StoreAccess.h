// How the threads of an open device's driver reach the store of the library that opened it:
// every read and write of theirs goes through the library's lock. A device is handed its
// StoreAccess when it opens and may keep it while it is open.
#pragma once

#include "core/store/ComponentStore.h"

#include <functional>

namespace zkdm {

class StoreAccess {
public:
    virtual ~StoreAccess() = default;

    // Runs `read` with the store under the read lock while the library is initialised.
    virtual void read(const std::function<void(const ComponentStore&)>& read) const = 0;
    // Runs `update` with the store under the write lock while the library is initialised:
    // for the values a driver changes on its own, such as acquisition results and
    // statistics. `update` should only store what was made ready before, since every reader
    // waits meanwhile.
    virtual void update(const std::function<void(ComponentStore&)>& update) = 0;

protected:
    StoreAccess() = default;
    StoreAccess(const StoreAccess&) = default;
    StoreAccess& operator=(const StoreAccess&) = default;
};

} // namespace zkdm
