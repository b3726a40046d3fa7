#pragma once

// How the loopback server answers a request for a file it serves: the whole
// file, the rest of it for a range, 416 past its end, and the cuts it makes.

#include "tests/support/LoopbackServer.h"

#include <memory>

// The answer to request; the cuts it makes are used up from file.
std::shared_ptr<const ScriptedResponse> answerServedFile(ServedFile& file, const RecordedRequest& request);
