#pragma once

#include <string>

// The local name of a video file and the size text of the remote file.
struct FileNameInfo {
    std::string FileName;
    std::string SizeText;
};
