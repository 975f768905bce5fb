/*
 * Exercises exports that arrive in parts. begin checks the target and returns an id, append adds
 * bytes to a temporary file beside the target, and commit moves that file into place, while abort
 * discards it. An id stops working after commit or abort, or when too many newer streams push it
 * out. Destroying the ExportStreams object removes the files of streams still open.
 */
#include "file_export/export_stream.hpp"

#include "temp_dir.hpp"
#include "test_files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

using testing::names_in;
using testing::read_file;
using testing::write_file;

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(ExportStreams, parts_replace_the_target_only_when_committed) {
    TempDir dir;
    const auto target = dir.path() / "library.zip";
    write_file(target, "older archive");
    ExportStreams streams;
    auto id = streams.begin(target.string(), FilePrivacy::Shared);
    ASSERT_TRUE(id) << id.error();
    ASSERT_TRUE(streams.append(*id, bytes_of("PK first ")));
    ASSERT_TRUE(streams.append(*id, bytes_of("second")));
    EXPECT_EQ(read_file(target), "older archive") << "the target stays whole until the commit";
    // The two names are the old target and the temporary file that collects the parts.
    EXPECT_EQ(names_in(dir.path()).size(), 2u);

    ASSERT_TRUE(streams.commit(*id));
    EXPECT_EQ(read_file(target), "PK first second");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"library.zip"});
    EXPECT_EQ(streams.open_count(), 0u);
    // A commit uses up the id, so a repeated commit is an error and cannot replace the target a
    // second time.
    EXPECT_EQ(streams.commit(*id).error(), "export_stream_unknown");
}

TEST(ExportStreams, an_aborted_stream_leaves_nothing_and_takes_no_more_parts) {
    TempDir dir;
    ExportStreams streams;
    auto id = streams.begin((dir.path() / "library.zip").string(), FilePrivacy::Shared);
    ASSERT_TRUE(id);
    ASSERT_TRUE(streams.append(*id, bytes_of("PK")));
    streams.abort(*id);
    EXPECT_TRUE(names_in(dir.path()).empty());
    EXPECT_EQ(streams.append(*id, bytes_of("more")).error(), "export_stream_unknown");
    // Aborting twice, or with an id that was never given out, must do nothing, so callers may
    // clean up without tracking whether the stream is still open.
    streams.abort(*id);
    streams.abort("not a stream");
}

TEST(ExportStreams, streams_left_open_are_removed_oldest_first_and_when_the_shell_goes) {
    TempDir dir;
    std::vector<std::string> ids;
    {
        ExportStreams streams;
        // The "<=" opens one stream more than max_open, which forces the first one out. Its begin
        // still succeeds, and the loss shows only when its id is used again.
        for (std::size_t i = 0; i <= ExportStreams::max_open; ++i) {
            auto id = streams.begin((dir.path() / ("export-" + std::to_string(i) + ".zip")).string(), FilePrivacy::Shared);
            ASSERT_TRUE(id);
            ids.push_back(*id);
        }
        EXPECT_EQ(streams.open_count(), ExportStreams::max_open);
        EXPECT_EQ(streams.append(ids.front(), bytes_of("x")).error(), "export_stream_unknown");
        EXPECT_TRUE(streams.append(ids.back(), bytes_of("x")));
        // One file per open stream: the temporary file of the stream pushed out was deleted along
        // with it.
        EXPECT_EQ(names_in(dir.path()).size(), ExportStreams::max_open);
    }
    // The inner block has ended, so the destructor has run. None of the streams was committed, so
    // no target may exist either.
    EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(ExportStreams, a_target_that_cannot_be_written_fails_at_the_beginning) {
    TempDir dir;
    ExportStreams streams;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"relative.zip", "export_path_must_be_absolute"},
        {(dir.path() / "missing" / "a.zip").string(), "export_parent_directory_missing"},
        {(dir.path() / "..").string(), "export_path_invalid"},
    };
    for (const auto& [path, error] : cases) {
        auto id = streams.begin(path, FilePrivacy::Shared);
        ASSERT_FALSE(id) << path;
        EXPECT_EQ(id.error(), error) << path;
    }
    // A failed begin must not hold one of the limited places.
    EXPECT_EQ(streams.open_count(), 0u);
}

} // namespace
} // namespace vt
