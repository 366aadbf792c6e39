// The implementation record that copies of a device-level object share, with a plain
// reference count: the last holder destroys it. Copies are made on one thread at a time.
#pragma once

#include <utility>

namespace Tolvex::revavaz {

template <typename T> class SharedRecord {
public:
    // Makes a new record from the members' initial values.
    template <typename... Args>
    explicit SharedRecord(std::in_place_t, Args&&... args)
        : m_record(new Record{1, T{std::forward<Args>(args)...}}) {}
    SharedRecord(const SharedRecord& other) : m_record(other.m_record) { ++m_record->refCount; }
    SharedRecord& operator=(const SharedRecord& other) {
        ++other.m_record->refCount;
        release();
        m_record = other.m_record;
        return *this;
    }
    ~SharedRecord() { release(); }

    T* operator->() const { return &m_record->value; }
    T& operator*() const { return m_record->value; }
    int refCount() const { return m_record->refCount; }

private:
    struct Record {
        int refCount;
        T value;
    };
    void release() {
        if (--m_record->refCount == 0) {
            delete m_record;
        }
    }

    Record* m_record;
};

} // namespace Tolvex::revavaz
