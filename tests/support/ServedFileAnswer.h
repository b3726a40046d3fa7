#pragma once

// How the loopback server answers a request for a file it serves: the whole
// file, the bytes a range asks for (its rest, or up to a last byte), 416 past its
// end, and the cuts it makes.

#include "tests/support/LoopbackServer.h"

#include <memory>

// The answer to request; the cuts it makes are used up from file.
std::shared_ptr<const ScriptedResponse> answerServedFile(ServedFile& file, const RecordedRequest& request);
