// Integer enumerations of device, request and image properties. Their values come from the
// devices' translation dictionaries at run time, so they name no enumerators here; the
// wrappers read and write them as 32-bit integers.
#pragma once

#include <cstdint>

namespace Tolvex::revavaz {

enum TAcquisitionStartStopBehaviour : std::int32_t {};
enum TBayerMosaicParity : std::int32_t {};
enum TBoolean : std::int32_t {};
enum TCameraOutput : std::int32_t {};
enum TDeviceAccessMode : std::int32_t {};
enum TDeviceCapability : std::int32_t {};
enum TDeviceClass : std::int32_t {};
enum TDeviceInterfaceLayout : std::int32_t {};
enum TDeviceLoadSettings : std::int32_t {};
enum TDeviceState : std::int32_t {};
enum THWUpdateResult : std::int32_t {};
enum TImageBufferPixelFormat : std::int32_t {};
enum TImageRequestControlMode : std::int32_t {};
enum TRequestImageMemoryMode : std::int32_t {};
enum TRequestResult : std::int32_t {};
enum TRequestState : std::int32_t {};
enum TUserDataReconnectBehaviour : std::int32_t {};

} // namespace Tolvex::revavaz
