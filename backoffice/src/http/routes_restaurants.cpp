/*
 * Registers the restaurant endpoints used by super admins and restaurant admins: network
 * analytics, the restaurant list with its users, creating a restaurant together with its admin,
 * detailed and dashboard analytics, the explorer, purging a month of orders, settings, reading one
 * restaurant and deleting one. The helpers enforce that admin e-mails and staff-login venues are
 * unique across restaurants. Every report runs on Lane::Pool and counts days with the configured
 * UTC offset through zone_of. Writes run in a WriteTransaction, and the uniqueness checks run
 * inside it.
 */
#include "db/daily_sales.hpp"
#include "db/orders_repo.hpp"
#include "db/report_rows.hpp"
#include "db/restaurants_repo.hpp"
#include "db/tables_repo.hpp"
#include "db/users_repo.hpp"
#include "domain/passwords.hpp"
#include "domain/reports.hpp"
#include "domain/staff_email.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "http/routes.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace plovani::http {

namespace {

// Each report uses this one fixed offset from the configuration.
reports::Zone zone_of(const Call& c) {
    return {std::chrono::minutes{c.config.utc_offset_minutes}};
}

reports::TimePoint now_point() {
    // Cuts the current time to milliseconds, the precision the reports use.
    return std::chrono::time_point_cast<std::chrono::milliseconds>(Clock::now());
}

// An unknown id is a 404 before require_own decides whether the caller may act on the restaurant.
db::RestaurantRow own_restaurant(Call& c, const std::string& id) {
    auto r = db::find_restaurant(c.conn, id);
    if (!r)
        throw not_found("Restaurant not found");
    require_own(c.who(), r->id, "Restaurant");
    return *r;
}

// The GST rate as the settings screen sends it: a number or a numeric text; "" clears it.
std::optional<std::optional<double>> gst_rate_from(const json& body) {
    // The camelCase key is looked at first. The first key that is present decides, even when its
    // value clears the rate.
    for (const char* key : {"gstPercentage", "gst_percentage"}) {
        if (!body.contains(key))
            continue;
        // The outer optional means "sent", the inner one the rate itself. For example, "" clears
        // the rate, 18 sets it and 120 is refused.
        auto rate = optional_number_or_text(body, key);
        if (rate && (*rate < 0 || *rate > 100))
            throw bad_request("GST must be between 0 and 100");
        return rate;
    }
    return std::nullopt;
}

std::optional<std::string> first_text(const json& body, const char* a, const char* b,
                                      TextRule rule) {
    if (auto v = optional_text(body, a, rule))
        return v;
    return optional_text(body, b, rule);
}

// An administrator's login: a plain e-mail, nobody else's, and outside the staff-login domain,
// where it could take the login of a restaurant's staff.
std::string checked_new_email(Call& c, const std::string& raw) {
    // Trimmed and lower-cased before every check and before it is stored, so addresses that differ
    // only in case or blanks count as the same.
    const std::string email = to_lower(trim(raw));
    if (!domain::looks_like_email(email))
        throw bad_request("Enter a valid email address");
    if (domain::in_staff_domain(email, c.config.staff_domain)) {
        throw bad_request("Addresses ending in @" + c.config.staff_domain +
                          " are kept for staff logins; use another address for the admin");
    }
    // Runs after the format and domain checks, so a malformed or staff-domain address is refused
    // with 400 before any lookup.
    if (db::email_taken(c.conn, email))
        throw conflict("A user with this email already exists");
    return email;
}

// A restaurant name that builds staff logins of its own: with a letter or digit, and letters
// and digits that neither another restaurant's name nor any staff login of another restaurant
// already uses (a renamed restaurant's staff keep the logins of its earlier name). The
// refusal names no other restaurant.
void check_staff_venue(Call& c, const std::string& name, const std::string& restaurant_id) {
    // staff_venue keeps the letters and digits of the name; a name like "!!!" yields none and is
    // refused.
    const std::string venue = domain::staff_venue(name);
    if (venue.empty()) {
        throw bad_request("The name needs at least one letter or digit (a-z, 0-9): staff logins "
                          "are made from them");
    }
    const auto refuse = [] {
        return conflict("Another restaurant's name or staff logins use the same letters and "
                        "digits, which would give both the same staff logins; choose a different "
                        "name");
    };
    for (const auto& other : db::list_restaurants(c.conn)) {
        // The restaurant itself is skipped, so keeping or re-spacing its own name does not
        // conflict with itself.
        if (other.id != restaurant_id && domain::staff_venue(other.name) == venue)
            throw refuse();
    }
    // Looks at every user of every other restaurant, so logins left over from a renamed
    // restaurant's old name still block the venue.
    for (const auto& user : db::list_users(c.conn, std::nullopt)) {
        if (user.restaurant_id == restaurant_id)
            continue;
        if (domain::staff_login_venue(user.email, c.config.staff_domain) == venue)
            throw refuse();
    }
}

std::string checked_password(const std::string& password) {
    // size() counts bytes, not characters.
    if (password.size() < domain::kMinPasswordLength) {
        throw bad_request("Password must be at least 6 characters");
    }
    return password;
}

} // namespace

void register_restaurant_routes(Router& r) {
    r.get(
        "/api/restaurants/analytics/global", Access::SignedIn,
        [](Call& c) -> Reply {
            require_role(c.who(), {Role::SuperAdmin});
            // The current month in the configured zone; the span is used without a check.
            const auto month = reports::month_span(std::nullopt, now_point(), zone_of(c));
            return {200, reports::global_analytics(db::load_restaurant_sales(c.conn, *month))};
        },
        Lane::Pool);

    r.get("/api/restaurants", Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::SuperAdmin});
        json out = json::array();
        // Runs one list_users query for each restaurant.
        for (const auto& row : db::list_restaurants(c.conn)) {
            json rec = db::to_json(row);
            rec["users"] = json::array();
            for (const auto& u : db::list_users(c.conn, row.id))
                rec["users"].push_back(db::to_json(u));
            out.push_back(std::move(rec));
        }
        return {200, std::move(out)};
    });

    r.post("/api/restaurants", Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::SuperAdmin});
        const json body = parse_object_body(c.req);
        const std::string name = trim(require_text(body, "name", kNameText));
        if (name.empty())
            throw bad_request("name is required");
        const std::string address = trim(optional_text(body, "address", kAddressText).value_or(""));
        const std::string admin_name =
            trim(optional_text(body, "adminName", kNameText).value_or("Owner"));
        const std::string password =
            checked_password(require_text(body, "adminPassword", kPasswordText));
        const std::string raw_email = require_text(body, "adminEmail", kEmailText);
        // The password is hashed before the transaction opens, so the hashing does not run inside
        // it.
        const std::string hash = c.state.passwords.hash(password);

        db::WriteTransaction tx(c.conn);
        // The venue and e-mail checks run inside the transaction, together with the inserts that
        // depend on them.
        check_staff_venue(c, name, "");
        const std::string email = checked_new_email(c, raw_email);
        const std::string now = iso_utc(Clock::now());
        // The remaining text fields start empty and the optional field starts unset; settings fill
        // them in later.
        db::RestaurantRow rest{new_uuid(), name, address, "", "", std::nullopt, now, now};
        db::insert_restaurant(c.conn, rest);
        // An admin name of only blanks falls back to "Owner". The account is created with the
        // "ADMIN" role.
        db::UserRow admin{new_uuid(), rest.id, admin_name.empty() ? "Owner" : admin_name,
                          email,      "ADMIN", hash,
                          now,        now};
        db::insert_user(c.conn, admin);
        tx.commit();
        json out = db::to_json(rest);
        out["users"] = json::array({db::to_json(admin)});
        return {201, std::move(out)};
    });

    r.get(
        std::string("/api/restaurants/") + kId + "/analytics/detailed", Access::SignedIn,
        [](Call& c) -> Reply {
            require_role(c.who(), {Role::Admin});
            const auto rest = own_restaurant(c, c.param(1));
            auto timeframe = reports::parse_timeframe(query(c.req, "timeframe"));
            if (!timeframe)
                throw bad_request(std::string(reports::kUnknownTimeframeMessage));
            const auto now = now_point();
            const auto days = db::load_daily_sales(
                c.conn, rest.id, reports::timeframe_days(*timeframe, now, zone_of(c)));
            json out = reports::detailed_analytics(*timeframe, days, now, zone_of(c));
            // Echoes the timeframe exactly as the caller sent it.
            out["timeframe"] = query(c.req, "timeframe");
            return {200, std::move(out)};
        },
        Lane::Pool);

    r.get(
        std::string("/api/restaurants/") + kId + "/analytics", Access::SignedIn,
        [](Call& c) -> Reply {
            require_role(c.who(), {Role::Admin});
            const auto rest = own_restaurant(c, c.param(1));
            const auto now = now_point();
            // The dashboard covers only today in the configured zone.
            const auto span = reports::timeframe_span(reports::Timeframe::today, now, zone_of(c));
            const auto orders = db::load_report_orders(c.conn, rest.id, span);
            return {200, reports::dashboard_figures(orders, db::count_tables(c.conn, rest.id), now,
                                                    zone_of(c))};
        },
        Lane::Pool);

    r.get(
        std::string("/api/restaurants/") + kId + "/explorer", Access::SignedIn,
        [](Call& c) -> Reply {
            require_role(c.who(), {Role::SuperAdmin});
            const auto rest = own_restaurant(c, c.param(1));
            // The explorer reads every order of the restaurant, with no time span and without
            // order items.
            const auto orders =
                db::load_report_orders(c.conn, rest.id, std::nullopt, db::WithItems::no);
            return {200, reports::explorer_analytics(orders, now_point(), zone_of(c))};
        },
        Lane::Pool);

    r.del(std::string("/api/restaurants/") + kId + "/monthly-data", Access::SignedIn,
          [](Call& c) -> Reply {
              require_role(c.who(), {Role::SuperAdmin});
              const auto rest = own_restaurant(c, c.param(1));
              std::optional<std::string_view> month;
              const std::string month_text = query(c.req, "month");
              // With no month parameter the span gets nullopt; "?month=" passes "" instead, and
              // month_span decides what each means.
              if (c.req.has_param("month"))
                  month = month_text;
              const auto span = reports::month_span(month, now_point(), zone_of(c));
              if (!span)
                  throw bad_request(std::string(reports::kUnknownMonthMessage));
              db::WriteTransaction tx(c.conn);
              const std::string now = iso_utc(Clock::now());
              const auto freed = db::purge_orders(c.conn, rest.id, reports::iso_utc(span->begin),
                                                  reports::iso_utc(span->end));
              // Read straight after the purge and before any set_table_order call, so it counts
              // the purge and not the table updates.
              const int64_t deleted = c.conn.changes();
              // Each table returned by the purge has its order link cleared.
              for (const auto& table_id : freed)
                  db::set_table_order(c.conn, table_id, std::nullopt, now);
              tx.commit();
              return {200, {{"deletedOrders", deleted}, {"freedTables", freed.size()}}};
          });

    r.patch(std::string("/api/restaurants/") + kId + "/settings", Access::SignedIn,
            [](Call& c) -> Reply {
                require_role(c.who(), {Role::Admin, Role::SuperAdmin});
                const json body = parse_object_body(c.req);
                const bool super = c.who().role == Role::SuperAdmin;
                // The billing data is the restaurant's own to keep, its admin's login the
                // network's.
                for (const char* key : {"gstNumber", "gst_number", "gstPercentage",
                                        "gst_percentage", "address", "phone"}) {
                    // Super admins may not send billing fields, and admins may not send the
                    // e-mail. Either case is refused before anything is read or written.
                    if (super && body.contains(key))
                        throw forbidden();
                }
                if (!super && body.contains("email"))
                    throw forbidden();
                db::WriteTransaction tx(c.conn);
                auto rest = own_restaurant(c, c.param(1));
                const std::string now = iso_utc(Clock::now());

                // The name on every bill is the network's to change; the admin's screen shows it
                // read-only and sends it back as it was read, perhaps before a rename.
                if (super) {
                    // Only a super admin's name is applied; a name sent by an admin is ignored
                    // without an error.
                    if (auto name = optional_text(body, "name", kNameText)) {
                        const std::string trimmed = trim(*name);
                        if (trimmed.empty())
                            throw bad_request("name must not be empty");
                        // The venue check runs only when the name actually changes.
                        if (trimmed != rest.name)
                            check_staff_venue(c, trimmed, rest.id);
                        rest.name = trimmed;
                    }
                }
                if (auto v = first_text(body, "gstNumber", "gst_number", kTaxNumberText))
                    rest.gst_number = trim(*v);
                if (auto v = optional_text(body, "address", kAddressText))
                    rest.address = trim(*v);
                if (auto v = optional_text(body, "phone", kPhoneText))
                    rest.phone = trim(*v);
                if (auto rate = gst_rate_from(body))
                    rest.gst_percentage = *rate;
                if (auto email = optional_text(body, "email", kEmailText)) {
                    auto admin = db::find_restaurant_admin(c.conn, rest.id);
                    if (!admin)
                        throw conflict("This restaurant has no admin account");
                    // An address equal to the current one after trimming and lower-casing skips
                    // checked_new_email, which would otherwise call it taken by the admin itself.
                    if (to_lower(trim(*email)) != admin->email) {
                        db::update_user_email(c.conn, admin->id, checked_new_email(c, *email), now);
                    }
                }
                rest.updated_at = now;
                db::update_restaurant(c.conn, rest);
                tx.commit();
                return {200, db::to_json(rest)};
            });

    r.get(std::string("/api/restaurants/") + kId, Access::SignedIn, [](Call& c) -> Reply {
        // No role check here; own_restaurant's require_own alone decides who may read the
        // restaurant.
        return {200, db::to_json(own_restaurant(c, c.param(1)))};
    });

    r.del(std::string("/api/restaurants/") + kId, Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::SuperAdmin});
        db::WriteTransaction tx(c.conn);
        const auto rest = own_restaurant(c, c.param(1));
        // The restaurant is loaded and deleted inside the same transaction.
        db::delete_restaurant(c.conn, rest.id);
        tx.commit();
        return {200, {{"message", "Restaurant deleted"}}};
    });
}

} // namespace plovani::http
