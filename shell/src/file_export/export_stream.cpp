/*
 * Keeps each open export in a map under a rising number, with its temporary file and the count of
 * bytes written so far. begin adds an entry, append extends the file in call order, and commit or
 * abort takes the entry out, after which the id is unknown. One mutex guards the map and stays
 * locked during writes and flushes, so parts of different exports wait for one another.
 */
#include "file_export/export_stream.hpp"

#include "common/posix_io.hpp"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace vt {

ExportStreams::~ExportStreams() {
    for (auto& [id, stream] : m_streams)
        ::unlink(stream.temp.path.c_str());
}

// The caller must hold m_mutex; the iterator and any reference into the stream are invalid
// afterwards.
void ExportStreams::discard(std::map<std::uint64_t, Stream>::iterator stream) {
    ::unlink(stream->second.temp.path.c_str());
    m_streams.erase(stream);
}

Result<std::string> ExportStreams::begin(const std::string& target, FilePrivacy privacy) {
    if (auto checked = check_export_target(target); !checked)
        return fail(checked.error());
    // Created before the lock is taken and before the limit is applied, so a failure here drops no
    // open stream.
    auto temp = create_export_temp_file(target, privacy);
    if (!temp)
        return fail(temp.error());
    std::lock_guard lock(m_mutex);
    if (m_streams.size() >= max_open)
        discard(m_streams.begin());
    const std::uint64_t id = m_next++;
    m_streams.emplace(id, Stream{target, std::move(*temp), 0});
    return std::to_string(id);
}

namespace {

// Ids are the decimal numbers begin hands out; anything else matches none.
std::uint64_t parse_id(const std::string& id) {
    // Nineteen digits stay below 2^64, so the value cannot wrap; 0 can mean "no match" because ids
    // start at 1.
    if (id.empty() || id.size() > 19)
        return 0;
    std::uint64_t value = 0;
    for (const char c : id) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

} // namespace

Result<void> ExportStreams::append(const std::string& id, std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(m_mutex);
    auto stream = m_streams.find(parse_id(id));
    if (stream == m_streams.end())
        return fail("export_stream_unknown");
    // written never exceeds the limit, so this subtraction cannot wrap, as a sum of sizes might.
    if (bytes.size() > atomic_file_max_bytes - stream->second.written) {
        discard(stream);
        return fail("export_output_too_large");
    }
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!write_all(stream->second.temp.fd.get(), content)) {
        // Copied first, because the unlink in discard can change errno.
        const std::string error = std::strerror(errno);
        discard(stream);
        return fail(error);
    }
    stream->second.written += bytes.size();
    return {};
}

Result<void> ExportStreams::commit(const std::string& id) {
    std::lock_guard lock(m_mutex);
    auto stream = m_streams.find(parse_id(id));
    if (stream == m_streams.end())
        return fail("export_stream_unknown");
    Stream& open = stream->second;
    // The data is flushed before the rename, so that the target's name does not come to stand for
    // content still unwritten.
    if (::fsync(open.temp.fd.get()) != 0 || open.temp.fd.close() != 0) {
        const std::string error = std::strerror(errno);
        discard(stream);
        return fail(error);
    }
    // Copies are needed because erase destroys the stream that open refers to.
    const std::string temporary = open.temp.path;
    const std::string target = open.target;
    m_streams.erase(stream);
    // A failed replacement removes the temporary file itself.
    return replace_file(temporary, target);
}

void ExportStreams::abort(const std::string& id) {
    std::lock_guard lock(m_mutex);
    if (auto stream = m_streams.find(parse_id(id)); stream != m_streams.end())
        discard(stream);
}

std::size_t ExportStreams::open_count() {
    std::lock_guard lock(m_mutex);
    return m_streams.size();
}

} // namespace vt
