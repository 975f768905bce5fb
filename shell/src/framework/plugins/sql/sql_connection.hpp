#pragma once

// A database opened on a worker thread of its own; every statement runs
// there, in submission order, so no caller ever blocks on SQLite.

#include "common/result.hpp"
#include "framework/plugins/sql/database.hpp"
#include "framework/plugins/sql/migration.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace vt {

class SerialWorker;

class SqlConnection {
  public:
    // Returns at once; opening and migrating are the worker's first task.
    // Tasks see the open failure, if any, as their argument's error.
    static std::shared_ptr<SqlConnection> open(std::filesystem::path file, std::vector<Migration> migrations);
    ~SqlConnection();

    using Task = std::function<void(Result<Database*>)>;
    void submit(Task task);

    // Waits for the open (and migrations) to finish; for start-up only.
    Result<void> wait_until_open();

  private:
    struct State;
    SqlConnection();
    std::shared_ptr<State> m_state;
    std::unique_ptr<SerialWorker> m_worker;
};

} // namespace vt
