#pragma once

#include <QString>

#include <functional>

class PromptService;

namespace Tolvex::revavaz {
class TolvexRevavazException;
}

// The text of a warning about a library failure: its message, the library's name of the code
// and where it happened, e.g. "Value too large (PH_VALUE_TOO_LARGE, Property::writeS: 412)".
QString DescribeFailure(const Tolvex::revavaz::TolvexRevavazException& error);

// Runs action; a library failure it throws is shown in a warning box and goes no further.
// Returns whether action ran through.
bool RunReported(PromptService& prompts, const std::function<void()>& action);
