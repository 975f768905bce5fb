/*
 * Answers dialogs from a queue filled from a JSON array, without showing anything. Each request
 * takes one answer from the front, whatever its kind, and calls done before returning. An answer
 * of an unsuitable type is used up as well and counts as a dismissal.
 */
#include "platform/dialogs.hpp"

#include <deque>
#include <nlohmann/json.hpp>

namespace vt {
namespace {

class ScriptedDialogs final : public DialogBackend {
  public:
    explicit ScriptedDialogs(const std::string& answers_json) {
        // The last argument turns exceptions off: malformed text gives a discarded value, which is
        // not an array, so the queue stays empty.
        auto answers = nlohmann::json::parse(answers_json, nullptr, false);
        if (answers.is_array()) {
            for (auto& answer : answers)
                m_answers.push_back(std::move(answer));
        }
    }

    void message(const MessageDialogRequest& request, std::function<void(std::string)> done) override {
        auto answer = next();
        // A string is passed on as written, without comparing it with the request's buttons.
        done(answer.is_string() ? answer.get<std::string>() : dismissed_button(request.buttons));
    }

    void save(const SaveDialogRequest&, std::function<void(std::optional<std::string>)> done) override {
        auto answer = next();
        done(answer.is_string() ? std::optional<std::string>(answer.get<std::string>()) : std::nullopt);
    }

    void open(const OpenDialogRequest&, std::function<void(std::vector<std::string>)> done) override {
        auto answer = next();
        std::vector<std::string> paths;
        if (answer.is_string())
            paths.push_back(answer.get<std::string>());
        // Entries that are not strings are skipped: ["/a", null, "/b"] gives two paths.
        if (answer.is_array()) {
            for (const auto& path : answer) {
                if (path.is_string())
                    paths.push_back(path.get<std::string>());
            }
        }
        done(std::move(paths));
    }

  private:
    nlohmann::json next() {
        // Null is neither a string nor an array, so callers treat it as a dismissal.
        if (m_answers.empty())
            return nullptr;
        auto answer = std::move(m_answers.front());
        m_answers.pop_front();
        return answer;
    }

    std::deque<nlohmann::json> m_answers;
};

} // namespace

std::string dismissed_button(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
        return "Ok";
    case MessageButtons::OkCancel:
        return "Cancel";
    case MessageButtons::YesNo:
        return "No";
    }
    // Reached only by a value outside the enum.
    return "Cancel";
}

std::unique_ptr<DialogBackend> make_scripted_dialog_backend(const std::string& answers_json) {
    return std::make_unique<ScriptedDialogs>(answers_json);
}

} // namespace vt
