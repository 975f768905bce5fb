#pragma once

// Select answers as the page turns them into rows: one object per row, keyed
// by column name.

#include "framework/plugins/sql/database.hpp"

inline vt::Json rows_from_answer(std::string_view text) {
    const auto answer = vt::Json::parse(text);
    vt::Json rows = vt::Json::array();
    for (const auto& values : answer.at("rows")) {
        vt::Json row = vt::Json::object();
        for (std::size_t i = 0; i < values.size(); ++i)
            row[answer.at("columns").at(i).get<std::string>()] = values[i];
        rows.push_back(std::move(row));
    }
    return rows;
}

inline vt::Result<vt::Json> select_rows(vt::Database& db, std::string_view sql, const vt::Json& values) {
    auto text = db.select(sql, values);
    if (!text)
        return vt::fail(text.error());
    return rows_from_answer(*text);
}
