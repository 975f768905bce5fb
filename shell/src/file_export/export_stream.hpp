#pragma once

// A large export written while the page still makes it: a temporary file
// beside the chosen target takes the parts in order, and replaces the target
// in one step when the page commits. A stream that fails, is aborted or is
// left open when the shell goes away leaves no file behind.

#include "file_export/atomic_write.hpp"
#include "common/result.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>

namespace vt {

class ExportStreams {
  public:
    // Streams open at once; beginning one more drops the oldest.
    static constexpr std::size_t max_open = 4;

    ExportStreams() = default;
    ExportStreams(const ExportStreams&) = delete;
    ExportStreams& operator=(const ExportStreams&) = delete;
    ~ExportStreams();

    // Checks the target as a whole-file save does, creates the temporary
    // file and answers the stream's id.
    Result<std::string> begin(const std::string& target, FilePrivacy privacy);
    // Writes the next part. A failure, or the whole growing past
    // atomic_file_max_bytes ("export_output_too_large"), ends the stream.
    Result<void> append(const std::string& id, std::span<const std::uint8_t> bytes);
    // Flushes the file and puts it in the target's place; the stream ends
    // either way.
    Result<void> commit(const std::string& id);
    // Ends the stream and removes its file; an unknown id does nothing.
    void abort(const std::string& id);

    std::size_t open_count();

  private:
    struct Stream {
        std::string target;
        ExportTempFile temp;
        std::size_t written = 0;
    };

    void discard(std::map<std::uint64_t, Stream>::iterator stream);

    std::mutex m_mutex;
    std::map<std::uint64_t, Stream> m_streams;
    std::uint64_t m_next = 1;
};

} // namespace vt
