#pragma once

#include <map>
#include <string>

// The dictionary of texts in which requests are described and answers, queries and cookie collections are
// read. Raw bytes (a request body) travel in it as std::string, as everywhere in the platform layer.
using StringDictionary = std::map<std::string, std::string>;
