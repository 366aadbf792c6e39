// Reading a property's translation dictionary: the (text, value) pairs in the library's order.
#pragma once

#include "devaccess/DeviceManagerLibrary.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tolvex::revavaz {

template <typename T> using TranslationDictionary = std::vector<std::pair<std::string, T>>;

// Fetches `count` entries with `fetch(texts, bufferSize, values, count)`, one text buffer per
// entry, starting at 8192 bytes and growing every buffer sixfold while the library answers
// PH_INPUT_BUFFER_TOO_SMALL. Fills `dictionary` on success and returns the last result; the
// buffers are freed in every case. A property without dictionary has an empty one: the
// library is not asked for zero entries, which it would refuse as an undefined dictionary.
template <typename T, typename LibraryValue, typename Fetch>
zkResult readTranslationDictionary(int count, Fetch fetch, TranslationDictionary<T>& dictionary) {
    if (count <= 0) {
        dictionary.clear();
        return ZK_OK;
    }
    const auto n = static_cast<std::size_t>(count);
    std::vector<LibraryValue> values(n);
    std::vector<std::unique_ptr<char[]>> buffers(n);
    std::vector<char*> texts(n);
    std::size_t bufferSize = kInitialTextBufferSize;
    const auto allocate = [&] {
        for (std::size_t i = 0; i < n; ++i) {
            buffers[i] = std::make_unique_for_overwrite<char[]>(bufferSize);
            buffers[i][0] = '\0';
            buffers[i][bufferSize - 1] = '\0';
            texts[i] = buffers[i].get();
        }
    };
    allocate();
    zkResult result = fetch(texts.data(), bufferSize, values.data(), static_cast<int32_t>(n));
    while (result == PH_INPUT_BUFFER_TOO_SMALL) {
        bufferSize *= kDictionaryBufferGrowth;
        allocate();
        result = fetch(texts.data(), bufferSize, values.data(), static_cast<int32_t>(n));
    }
    if (result == ZK_OK) {
        dictionary.clear();
        dictionary.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            buffers[i][bufferSize - 1] = '\0';
            dictionary.emplace_back(texts[i], static_cast<T>(values[i]));
        }
    }
    return result;
}

} // namespace Tolvex::revavaz
