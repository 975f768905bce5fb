#include "pdf_export/pdf_export.hpp"

#include "file_export/atomic_write.hpp"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace vt {
namespace {

// The one-slot channel between the print job (main thread) and the waiting
// worker. A writer dropped without writing closes it; a worker that gave up
// abandons it, and an outcome that comes after that finds nobody waiting.
struct PrintChannel {
    std::mutex mutex;
    std::optional<Result<void>> outcome;
    bool closed = false;
    bool abandoned = false;

    // false when the worker has given up.
    bool put(Result<void> result) {
        std::lock_guard lock(mutex);
        if (!outcome)
            outcome = std::move(result);
        return !abandoned;
    }
    void abandon() {
        std::lock_guard lock(mutex);
        abandoned = true;
    }
    void close() {
        std::lock_guard lock(mutex);
        closed = true;
    }
    std::optional<Result<void>> peek(bool& is_closed) {
        std::lock_guard lock(mutex);
        is_closed = closed;
        return outcome;
    }
};

class ChannelWriter {
  public:
    explicit ChannelWriter(std::shared_ptr<PrintChannel> channel) : m_channel(std::move(channel)) {}
    ~ChannelWriter() {
        if (!m_written)
            m_channel->close();
    }
    ChannelWriter(const ChannelWriter&) = delete;
    ChannelWriter& operator=(const ChannelWriter&) = delete;
    bool put(Result<void> result) {
        m_written = true;
        return m_channel->put(std::move(result));
    }

  private:
    std::shared_ptr<PrintChannel> m_channel;
    bool m_written = false;
};

bool chosen(const std::string& path, const std::optional<std::string>& recorded) {
    return recorded && (path == *recorded || path == *recorded + ".pdf");
}

// Waits for the print job's outcome until the deadline.
Result<void> await_print(PrintChannel& channel, PdfClock& clock, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        bool closed = false;
        if (auto outcome = channel.peek(closed))
            return *outcome;
        if (closed)
            return fail("pdf_export_channel_closed");
        if (clock.now() >= deadline)
            return fail("pdf_export_timed_out");
        clock.sleep_for(PDF_WAIT_STEP);
    }
}

} // namespace

Result<Json> export_pdf(const std::string& window, const std::string& path, const PdfExportServices& services) {
    if (!chosen(path, services.saved_paths.take(window)))
        return fail("pdf_path_not_chosen");
    auto target = validated_pdf_path(path);
    if (!target)
        return fail(target.error());

    auto temporary = create_export_temp_file(*target, FilePrivacy::Shared);
    if (!temporary)
        return fail(temporary.error());
    const std::string output = temporary->path;
    if (temporary->fd.close() != 0) {
        const std::string error = std::strerror(errno);
        ::unlink(output.c_str());
        return fail(error);
    }
    const auto deadline = services.clock.now() + services.timeout;
    auto channel = std::make_shared<PrintChannel>();
    auto abandon = [&output, &channel](std::string error) -> Result<Json> {
        channel->abandon();
        ::unlink(output.c_str());
        return fail(std::move(error));
    };
    auto writer = std::make_shared<ChannelWriter>(channel);
    services.runtime.run_on_main([printer = services.printer, output, writer]() mutable {
        auto started = printer(output, [writer, output](Result<void> outcome) {
            // A print that ends after the export gave up has just written a
            // file nobody will take: it goes too.
            if (!writer->put(std::move(outcome)))
                ::unlink(output.c_str());
        });
        if (!started)
            writer->put(fail(started.error()));
    });
    writer.reset();

    if (auto printed = await_print(*channel, services.clock, deadline); !printed)
        return abandon(printed.error());
    if (auto complete = wait_for_pdf_file(output, services.clock, deadline); !complete)
        return abandon(complete.error());
    if (auto replaced = replace_file(output, *target); !replaced)
        return abandon(replaced.error());
    return Json(nullptr);
}

} // namespace vt
