/*
 * Turns library error codes into typed exceptions. throwFromErrorCode builds an origin text from
 * the function name and line, then picks an exception class by code. It fills the message with the
 * component's name, a property limit or the caller's extra text. Reading a name or limit can
 * itself fail and re-enter throwFromErrorCode; thread-local flags set through ReadingScope make
 * those nested reads return empty texts, so the nested failure surfaces instead of recursing.
 * Codes without a case go to a range check for EDeviceManager, and anything else becomes a plain
 * TolvexRevavazException.
 */
#include "devaccess/TolvexRevavazException.h"

#include "devaccess/Component.h"
#include "devaccess/Property.h"

#include <sstream>

namespace Tolvex::revavaz {

TolvexRevavazException::TolvexRevavazException(const std::string& message, int errorCode,
                                               const std::string& origin)
    : std::runtime_error(message), m_errorCode(errorCode), m_origin(origin) {
}

TolvexRevavazException::~TolvexRevavazException() = default;

// A nullptr answer becomes an empty text, since a std::string cannot be built from nullptr.
std::string TolvexRevavazException::errorCodeName() const {
    const char* name = errorCodeToString(m_errorCode);
    return name != nullptr ? std::string(name) : std::string();
}

namespace {

// Set while a message reads the name of its component, and while a range message reads its
// property's name and limit. Such a read may fail in turn, and the exception of that failure
// is the one to surface; reading once more for its own message could fail the same way,
// endlessly (an invalid handle, say). So a message built during a name read leaves the name
// empty, and a range message built during either read leaves name and limit empty.
thread_local bool t_readingName = false;
thread_local bool t_readingLimit = false;

// Sets the flag for its own lifetime and clears it on exit, also when the read throws, so one
// failed read does not leave later messages on this thread without names.
class ReadingScope {
public:
    explicit ReadingScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;
    ~ReadingScope() { m_flag = false; }

private:
    bool& m_flag;
};

// Example: name() on a bad handle fails and calls throwFromErrorCode. Any name() that message
// reads lands here with the flag already set, gets an empty text, and the nested exception is
// thrown rather than read again.
template <typename Read> std::string readName(Read read) {
    if (t_readingName) {
        return {};
    }
    const ReadingScope scope(t_readingName);
    return read();
}

// Builds a Component from the raw handle only to read its name; a failing read throws out of the
// message being built.
std::string componentName(zkHandle component) {
    return readName([component] { return Component(component).name(); });
}

// Name and, unless `which` is 0, one limit (ZK_VAL_MAX or ZK_VAL_MIN) of a property, for the
// range and validation messages.
struct PropertyLimit {
    std::string name;
    std::string limit;
};

// The limit is read first, under t_readingLimit; the name read then also sets t_readingName. If
// either flag is already set, both texts come back empty. A `which` of 0, as the validation
// message passes, skips the limit.
PropertyLimit propertyLimit(zkHandle component, int which) {
    if (t_readingName || t_readingLimit) {
        return {};
    }
    const ReadingScope scope(t_readingLimit);
    const Property property(component);
    PropertyLimit result;
    if (which != 0) {
        // The limit constant is read as text through readS, with `which` as the index.
        result.limit = property.readS(which);
    }
    result.name = readName([&property] { return property.name(); });
    return result;
}

// One throw site for all exception classes; being noreturn, the switch cases need no break.
template <typename E>
[[noreturn]] void raise(const std::string& message, int errorCode, const std::string& origin) {
    throw E(message, errorCode, origin);
}

} // namespace

void throwFromErrorCode(const std::string& functionName, int line, int errorCode,
                        zkHandle component, const std::string& extraText) {
    std::ostringstream originStream;
    originStream << functionName << " (line: " << line << ")";
    const std::string origin = originStream.str();
    // A lambda, so the component is read only for messages that include its name; cases such as
    // PH_UNSUPPORTED_PARAMETER never touch the handle.
    const auto name = [component] { return componentName(component); };

    switch (errorCode) {
    case PH_NOT_A_LIST:
        raise<ENotAList>("Component " + name() + " is not a list. Unable to perform list operation",
                         errorCode, origin);
    case PH_NOT_A_PROPERTY:
        raise<ENotAProperty>("Component " + name() +
                                 " is not a property. Unable to perform property operation",
                             errorCode, origin);
    case PH_NOT_A_METHOD:
        raise<ENotAMethod>("Component " + name() +
                               " is not a method. Unable to perform function call operation",
                           errorCode, origin);
    case PH_NO_READ_RIGHTS:
        raise<ENoReadRights>("No read rights for component " + name(), errorCode, origin);
    case PH_NO_WRITE_RIGHTS:
        raise<ENoWriteRights>("No write rights for component " + name(), errorCode, origin);
    case PH_NO_MODIFY_SIZE_RIGHTS:
        raise<ENoModifySizeRights>("Component " + name() +
                                       "s size is fixed and therefore cannot be modified",
                                   errorCode, origin);
    case PH_INCOMPATIBLE_COMPONENTS:
        raise<EIncompatibleComponents>(
            "Component " + name() +
                " has been compared with an incompatible type (might differ in components, "
                "size, etc.)",
            errorCode, origin);
    case PH_NO_USER_ALLOCATED_MEMORY:
        raise<ENoUserAllocatedMemory>(
            "Component " + name() + " is missing the cfUserAllocatedMemory flag for this operation",
            errorCode, origin);
    case PH_UNSUPPORTED_PARAMETER:
        raise<EUnsupportedParameter>("Unsupported parameter", errorCode, origin);
    case PH_SIZE_MISMATCH:
        raise<ESizeMismatch>("Size mismatch during query of values for " + name(), errorCode,
                             origin);
    case PH_IMPLEMENTATION_MISSING:
        raise<EImplementationMissing>("This feature has not been implemented so far", errorCode,
                                      origin);
    case PH_INVALID_VALUE:
        raise<EInvalidValue>("Invalid value for property " + name(), errorCode, origin);
    case PH_TRANSLATION_TABLE_CORRUPTED:
        raise<ETranslationTableCorrupted>(
            "The translation dictionary of " + name() + " is corrupted", errorCode, origin);
    case PH_VALUE_INDEX_OUT_OF_BOUNDS:
        raise<EValIDOutOfBounds>("Value ID out of bounds for " + name(), errorCode, origin);
    case PH_TRANSLATION_TABLE_NOT_DEFINED:
        raise<ETranslationTableNotDefined>(
            "Translation dictionary has not been defined for property " + name(), errorCode,
            origin);
    case PH_INVALID_VALUE_TYPE:
        raise<EInvalidValueType>("Property " + name() + " does not support this value type",
                                 errorCode, origin);
    // The braces scope the local to this case. extraText is the offending value, as writeS passes
    // it. Example: writing "300" against a maximum of 255 gives "The value 300 is higher than the
    // maximum value(255) for property <name>".
    case PH_VALUE_TOO_LARGE: {
        const PropertyLimit property = propertyLimit(component, ZK_VAL_MAX);
        raise<EValTooLarge>("The value " + extraText + " is higher than the maximum value(" +
                                property.limit + ") for property " + property.name,
                            errorCode, origin);
    }
    case PH_VALUE_TOO_SMALL: {
        const PropertyLimit property = propertyLimit(component, ZK_VAL_MIN);
        raise<EValTooSmall>("The value(" + extraText + ") is smaller than the minimum value(" +
                                property.limit + ") for property " + property.name,
                            errorCode, origin);
    }
    case PH_COMPONENT_NOT_FOUND:
        // Here extraText alone is the message; the handle is not read.
        raise<EComponentNotFound>(extraText, errorCode, origin);
    case PH_INVALID_LIST_ID:
        raise<EInvalidListID>("Invalid proplist ID", errorCode, origin);
    case PH_COMPONENT_ID_INVALID:
        raise<EComponentIDInvalid>("Invalid component ID", errorCode, origin);
    case PH_LIST_ENTRY_OCCUPIED:
        raise<EListEntryOccupied>("List entry occupied already", errorCode, origin);
    case PH_CANT_ACCESS_DATA:
        raise<ECantAccessData>("Cannot access data from " + extraText, errorCode, origin);
    case PH_METHOD_PTR_INVALID:
        raise<EMethodPtrInvalid>("The function pointer for Method " + name() + " is invalid",
                                 errorCode, origin);
    case PH_INVALID_PARAMETER_LIST:
        raise<EInvalidParameterList>("The functions parameter list is invalid", errorCode, origin);
    case PH_INVALID_INPUT_PARAMETER:
        raise<EInvalidInputParameter>(
            "One or more of the input parameters are invalid ( unassigned pointers? )", errorCode,
            origin);
    case PH_INPUT_BUFFER_TOO_SMALL:
        raise<EInputBufferTooSmall>("The user supplied input buffer was too small for the result",
                                    errorCode, origin);
    case PH_WRONG_PARAM_COUNT:
        raise<EWrongParamCount>("Wrong parameter count", errorCode, origin);
    case PH_UNSUPPORTED_OPERATION:
        raise<EUnsupportedOperation>("This component does not support this operation", errorCode,
                                     origin);
    case PH_CANT_SERIALIZE_DATA:
        raise<ECantSerializeData>("No serialize rights for list " + name(), errorCode, origin);
    case PH_INVALID_FILE_CONTENT:
        raise<EInvalidFileContent>("The file " + extraText +
                                       " does not contain valid data for this operation",
                                   errorCode, origin);
    case PH_CANT_ALLOCATE_NEW_LIST:
        raise<ECantAllocateNewList>("Cannot allocate a new list until an old one has been deleted.",
                                    errorCode, origin);
    case PH_CANT_REGISTER_COMPONENT:
        raise<ECantRegisterComponent>("Cannot register component in the current list.", errorCode,
                                      origin);
    case PH_VALIDATION_FAILED:
        raise<EValidationFailed>(
            "The assigned value doesn't pass the validation test for property " +
                propertyLimit(component, 0).name,
            errorCode, origin);
    default:
        break;
    }
    // Codes from -2100 to -2133 and from -2140 to -2143, both ends included, become EDeviceManager
    // with extraText as the message; -2134 to -2139 fall through.
    if ((errorCode <= -2100 && errorCode >= -2133) || (errorCode <= -2140 && errorCode >= -2143)) {
        raise<EDeviceManager>(extraText, errorCode, origin);
    }
    // Any other code, for example 0 or a positive value, ends here with extraText in parentheses.
    raise<TolvexRevavazException>("Unknown error(" + extraText + ")", errorCode, origin);
}

} // namespace Tolvex::revavaz
