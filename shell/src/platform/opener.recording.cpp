/*
 * Appends opened URLs and revealed items to a log file, a line for each call, and launches
 * nothing. Both calls share one helper that reopens the file every time, so no handle is held in
 * between.
 */
#include "platform/opener.hpp"

#include <fstream>

namespace vt {
namespace {

class RecordingOpener final : public OpenerBackend {
  public:
    explicit RecordingOpener(std::string log_path) : m_log_path(std::move(log_path)) {}

    Result<void> open_url(const std::string& url) override { return record(url); }
    Result<void> reveal_item_in_dir(const std::filesystem::path& item) override {
        return record("reveal " + item.string());
    }

  private:
    Result<void> record(const std::string& line) {
        std::ofstream log(m_log_path, std::ios::app);
        log << line << '\n';
        // The stream buffers its output, so a full disk shows up in the check below only after a
        // flush.
        log.flush();
        if (!log)
            return fail("cannot record the opened URL in " + m_log_path);
        return {};
    }

    std::string m_log_path;
};

} // namespace

std::unique_ptr<OpenerBackend> make_recording_opener_backend(std::string log_path) {
    return std::make_unique<RecordingOpener>(std::move(log_path));
}

} // namespace vt
