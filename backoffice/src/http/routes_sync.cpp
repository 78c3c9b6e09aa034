#include "http/api_error.hpp"
#include "http/batch_ids.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"

#include <array>
#include <memory>
#include <utility>

namespace plovani::http {

namespace {

constexpr size_t kMaxCalls = 100;

struct Batchable {
    const char* method;
    std::string pattern; // as registered, under /api
};

// The calls the offline queue replays; nothing else may ride in a batch.
const std::array<Batchable, 11>& batchable() {
    const std::string id = kId;
    static const std::array<Batchable, 11> calls = {{
        {"POST", "/api/orders"},
        {"POST", "/api/orders/" + id + "/complete-payment"},
        {"POST", "/api/tables"},
        {"DELETE", "/api/tables/" + id},
        {"POST", "/api/categories"},
        {"DELETE", "/api/categories/" + id},
        {"POST", "/api/menu-items"},
        {"PATCH", "/api/menu-items/" + id},
        {"DELETE", "/api/menu-items/" + id},
        {"POST", "/api/coupons"},
        {"DELETE", "/api/coupons/" + id},
    }};
    return calls;
}

const Batchable* batchable_route(const Router::Match& m) {
    for (const auto& call : batchable()) {
        if (m.is(call.method, call.pattern))
            return &call;
    }
    return nullptr;
}

// One call of the batch, checked before any is performed. Its body is kept as text: the tree of
// a call's body is built only while that call is read and while it is made.
struct SubCall {
    Request req;
    const Batchable* route;
    std::optional<std::string> body;
};

std::string text_member(const json& call, const char* key, const std::string& where) {
    auto it = call.find(key);
    if (it == call.end() || !it->is_string())
        throw bad_request(where + key + " must be a text");
    return it->get<std::string>();
}

SubCall read_call(const Router& router, const Request& batch, const json& call,
                  const std::string& where) {
    if (!call.is_object())
        throw bad_request(where + "not a call");
    const std::string method = text_member(call, "method", where);
    const std::string path = text_member(call, "path", where);
    if (path.find('?') != std::string::npos)
        throw bad_request(where + "path must not hold a query");
    Request req;
    req.method = method;
    req.path = "/api" + url_decode(path, false);
    req.headers = batch.headers;
    req.remote_address = batch.remote_address;
    const Batchable* route = batchable_route(router.match(req));
    if (!route)
        throw bad_request(where + method + " " + path + " cannot be sent in a batch");
    auto member = call.find("body");
    return {std::move(req), route,
            member == call.end() ? std::nullopt : std::optional<std::string>(to_text(*member))};
}

// Reads the elements of the top-level "calls" list as the parser finishes each one, and drops
// each from the tree, so the batch holds one call's tree at a time. A refusal is kept for after
// the parse, since a body that is not JSON, or a list that is too long, is refused first.
class CallReader {
  public:
    CallReader(const Router& router, const Request& batch) : router_(router), batch_(batch) {}

    bool operator()(int depth, json::parse_event_t event, json& parsed) {
        using Event = json::parse_event_t;
        if (depth == 1) {
            // Keys at this depth are the body's own; a repeated "calls" replaces the first.
            if (event == Event::key) {
                at_calls_key_ = parsed == "calls";
                if (at_calls_key_) {
                    count_ = 0;
                    calls_.clear();
                    refusal_.reset();
                }
            } else if (event == Event::array_start) {
                in_calls_ = at_calls_key_;
            } else if (event == Event::array_end) {
                in_calls_ = false;
            }
            return true;
        }
        const bool element_done =
            event == Event::object_end || event == Event::array_end || event == Event::value;
        if (depth != 2 || !in_calls_ || !element_done)
            return true;
        if (++count_ <= kMaxCalls && !refusal_) {
            try {
                calls_.push_back(
                    read_call(router_, batch_, parsed, "Call " + std::to_string(count_) + ": "));
            } catch (const ApiError& e) {
                refusal_ = e;
                calls_.clear();
            }
        }
        return false;
    }

    std::vector<SubCall> take() {
        if (count_ > kMaxCalls)
            throw bad_request("A batch holds at most 100 calls");
        if (refusal_)
            throw *refusal_;
        return std::move(calls_);
    }

  private:
    const Router& router_;
    const Request& batch_;
    bool at_calls_key_ = false, in_calls_ = false;
    size_t count_ = 0;
    std::vector<SubCall> calls_;
    std::optional<ApiError> refusal_;
};

std::vector<SubCall> read_calls(const Router& router, const Call& batch) {
    // Nothing below recurses into a body nested deeper.
    domain::check_nesting(batch.req.body);
    CallReader reader(router, batch.req);
    const json body = json::parse(
        batch.req.body,
        [&reader](int depth, json::parse_event_t event, json& parsed) {
            return reader(depth, event, parsed);
        },
        false);
    if (body.is_discarded())
        throw bad_request("The request body is not valid JSON");
    if (!body.is_object())
        throw bad_request("The request body must be a JSON object");
    auto calls = body.find("calls");
    if (calls == body.end() || !calls->is_array())
        throw bad_request("calls must be a list");
    return reader.take();
}

// The path of the call's route with its ids renamed as the batch learned them.
std::string renamed_path(const Batchable& route, const Request& req, const BatchIds& ids) {
    std::string path = route.pattern;
    const std::string id = kId;
    size_t n = 1, at = 0;
    while ((at = path.find(id, at)) != std::string::npos) {
        const std::string name = ids.renamed(req.matches.at(n++));
        path.replace(at, id.size(), name);
        at += name.size();
    }
    return path;
}

// The top-level "id" of a body alone, read while its text is checked to be JSON: the ids a batch
// learns need nothing else, and the rest of a large order is only lexed, never built. Discarded
// when the text is not JSON.
json top_level_id(std::string_view text) {
    bool at_id = false;
    return json::parse(
        text,
        [&at_id](int depth, json::parse_event_t event, json& parsed) {
            using Event = json::parse_event_t;
            if (depth == 0)
                return true;
            if (depth == 1 && event == Event::key) {
                at_id = parsed == "id";
                return true;
            }
            return depth == 1 && event == Event::value && at_id;
        },
        false);
}

// One result written into the batch's answer, its members in the order the JSON writer puts
// them: an answer in JSON as the route wrote it, any other as a JSON text.
void append_result(std::string& out, int status, std::string_view answer, bool is_json) {
    if (out.back() != '[')
        out += ',';
    out += R"({"body":)";
    if (is_json)
        out += answer;
    else
        out += to_text(json(std::string(answer)));
    out += R"(,"status":)";
    out += std::to_string(status);
    out += '}';
}

// Each call goes through the router as if it had come alone, with the batch's headers, in
// order; a 401 or a failure of the service ends the batch, so the terminal never sees a later
// call made before an earlier one it has to send again. Each answer is written into the batch's
// answer as it comes, and the call with its answer dropped, so a batch holds its calls as text
// and its answers as text, never the trees of them all.
Reply run_batch(const Router& r, Call& c) {
    auto calls = read_calls(r, c);
    BatchIds ids;
    std::string out = R"({"results":[)";
    for (auto& call : calls) {
        Request req = std::move(call.req);
        req.path = renamed_path(*call.route, req, ids);
        std::optional<json> sent; // its top-level id is all the batch learns from
        if (call.body) {
            req.body = *std::exchange(call.body, std::nullopt);
            if (ids.empty()) {
                sent = top_level_id(req.body);
            } else {
                sent = json::parse(req.body);
                ids.rename(*sent);
                req.body = to_text(*sent);
            }
        }
        Router::Match m = r.match(req);
        // Renamed ids are the service's own; one that no longer fits its segment reaches
        // no route rather than another one.
        if (!m.is(req.method, call.route->pattern))
            m = {};
        const Response res = r.respond(m, req);
        const std::string_view text = res.body_text();
        const json answer = top_level_id(text);
        if (res.status >= 200 && res.status < 300 && sent)
            ids.learn(*sent, answer);
        append_result(out, res.status, text, !answer.is_discarded());
        if (res.status == 401 || res.status >= 500)
            break;
    }
    out += "]}";
    return {200, std::make_shared<const std::string>(std::move(out))};
}

} // namespace

void register_sync_routes(Router& r) {
    r.post("/api/sync/batch", Access::SignedIn,
           [&r](Call& c) -> Reply { return c.state.batches.run([&] { return run_batch(r, c); }); });
}

} // namespace plovani::http
