// The exceptions of the device-access layer and the one place where library error codes
// become them (throwFromErrorCode).
#pragma once

#include "devaccess/DeviceManagerLibrary.h"

#include <stdexcept>
#include <string>

namespace Tolvex::revavaz {

// Root of every exception the wrappers throw: the message, the library's code and the
// origin text "<qualified operation> (line: <n>)".
class TolvexRevavazException : public std::runtime_error {
public:
    TolvexRevavazException(const std::string& message, int errorCode, const std::string& origin);
    ~TolvexRevavazException() override;

    int errorCode() const { return m_errorCode; }
    const std::string& origin() const { return m_origin; }
    // The library's symbolic name of the code.
    std::string errorCodeName() const;

private:
    int m_errorCode;
    std::string m_origin;
};

#define ZK_DECLARE_EXCEPTION(Name, Base)                                                           \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
    }

// Errors of the library's device and acquisition functions.
ZK_DECLARE_EXCEPTION(EDeviceManager, TolvexRevavazException);

// Errors of component handling; only its subclasses are thrown.
ZK_DECLARE_EXCEPTION(EPropertyHandling, TolvexRevavazException);
ZK_DECLARE_EXCEPTION(EComponent, EPropertyHandling);
ZK_DECLARE_EXCEPTION(ENotAList, EComponent);
ZK_DECLARE_EXCEPTION(ENotAProperty, EComponent);
ZK_DECLARE_EXCEPTION(ENotAMethod, EComponent);
ZK_DECLARE_EXCEPTION(ENoReadRights, EComponent);
ZK_DECLARE_EXCEPTION(ENoWriteRights, EComponent);
ZK_DECLARE_EXCEPTION(ENoModifySizeRights, EComponent);
ZK_DECLARE_EXCEPTION(EIncompatibleComponents, EComponent);
ZK_DECLARE_EXCEPTION(ENoUserAllocatedMemory, EComponent);

ZK_DECLARE_EXCEPTION(EProperty, EComponent);
ZK_DECLARE_EXCEPTION(EInvalidValue, EProperty);
ZK_DECLARE_EXCEPTION(EValIDOutOfBounds, EProperty);
ZK_DECLARE_EXCEPTION(ETranslationTableCorrupted, EProperty);
ZK_DECLARE_EXCEPTION(ETranslationTableNotDefined, EProperty);
ZK_DECLARE_EXCEPTION(EInvalidValueType, EProperty);
ZK_DECLARE_EXCEPTION(EValTooLarge, EProperty);
ZK_DECLARE_EXCEPTION(EValTooSmall, EProperty);
ZK_DECLARE_EXCEPTION(EValidationFailed, EProperty);

ZK_DECLARE_EXCEPTION(EPropertyList, EComponent);
ZK_DECLARE_EXCEPTION(EComponentNotFound, EPropertyList);
ZK_DECLARE_EXCEPTION(EListEntryOccupied, EPropertyList);
ZK_DECLARE_EXCEPTION(EComponentIDInvalid, EPropertyList);
ZK_DECLARE_EXCEPTION(EInvalidListID, EPropertyList);
ZK_DECLARE_EXCEPTION(ECantAccessData, EPropertyList);
ZK_DECLARE_EXCEPTION(ECantRegisterComponent, EPropertyList);

ZK_DECLARE_EXCEPTION(EMethod, EComponent);
ZK_DECLARE_EXCEPTION(EMethodPtrInvalid, EMethod);
ZK_DECLARE_EXCEPTION(EInvalidParameterList, EMethod);

ZK_DECLARE_EXCEPTION(EUnsupportedParameter, EPropertyHandling);
ZK_DECLARE_EXCEPTION(ESizeMismatch, EPropertyHandling);
ZK_DECLARE_EXCEPTION(EImplementationMissing, EPropertyHandling);
ZK_DECLARE_EXCEPTION(EInvalidInputParameter, EPropertyHandling);
ZK_DECLARE_EXCEPTION(EInputBufferTooSmall, EPropertyHandling);
ZK_DECLARE_EXCEPTION(EWrongParamCount, EPropertyHandling);
ZK_DECLARE_EXCEPTION(EUnsupportedOperation, EPropertyHandling);
ZK_DECLARE_EXCEPTION(ECantSerializeData, EPropertyHandling);
ZK_DECLARE_EXCEPTION(EInvalidFileContent, EPropertyHandling);
ZK_DECLARE_EXCEPTION(ECantAllocateNewList, EPropertyHandling);

#undef ZK_DECLARE_EXCEPTION

// Throws the exception that belongs to errorCode. functionName is the qualified name of the
// failing wrapper operation and line its fixed line number; both form the origin text.
// component is the handle the operation worked on (-1 for none): messages that name a
// component read its name through it, which calls the library again and may itself throw.
// extraText completes the messages that quote a value, a path or a library text.
[[noreturn]] void throwFromErrorCode(const std::string& functionName, int line, int errorCode,
                                     zkHandle component, const std::string& extraText = {});

} // namespace Tolvex::revavaz
