/*
 * Registers the category and menu-item endpoints: list, create and delete categories; list,
 * create, patch and delete items; delete items in bulk by id; and import items from spreadsheet
 * rows. The helpers in the anonymous namespace validate bodies and turn each refusal into a 400.
 * The item list is served from MenuCache, keyed by restaurant and optional category and tagged
 * with the restaurant's menu_version, so a write that changes the version makes older entries stop
 * matching. Every write needs an admin and runs in a WriteTransaction. A create that carries a
 * client id already stored, deleted or not, returns that row instead of inserting a new one.
 */
#include "db/categories_repo.hpp"
#include "db/menu_items_repo.hpp"
#include "domain/category_key.hpp"
#include "http/api_error.hpp"
#include "http/json_body.hpp"
#include "http/menu_cache.hpp"
#include "http/own_records.hpp"
#include "http/routes.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

#include <unordered_map>

namespace plovani::http {

namespace {

// The image an item gets when no image, or only blanks, is given.
constexpr const char* kDefaultImage = "🍽️";
// Caps both the bulk-delete id list and the import row list; the refusal messages spell out the
// same 5000.
constexpr size_t kMaxImportRows = 5000;

// The name must be present and not blank after trimming, so "   " is refused.
std::string name_from(const json& body) {
    std::string name = trim(require_text(body, "name"));
    if (name.empty())
        throw bad_request("name is required");
    return name;
}

// A missing price is refused here; any other checks come from optional_price and hold for create,
// patch and import alike.
double price_from(const json& body) {
    const auto price = optional_price(body, "price");
    if (!price)
        throw bad_request("price is required");
    return *price;
}

// The category a body names for an item of the restaurant.
db::CategoryRow category_of(Call& c, const std::string& id, const std::string& restaurant_id) {
    // Any id that resolve_category does not find for this restaurant is a 400 and not a 404,
    // because the fault lies in the body rather than in the path.
    auto cat = db::resolve_category(c.conn, restaurant_id, id);
    if (!cat)
        throw bad_request("Category not found");
    return *cat;
}

// Reads the optional members of an item body onto a row.
void apply_item_fields(Call& c, const json& body, db::MenuItemRow& item) {
    // Only members present in the body change the row, so a PATCH of {"price": 12} keeps the name,
    // category and the rest. A name that is present but blank is still refused.
    if (body.contains("name"))
        item.name = name_from(body);
    if (body.contains("price"))
        item.price = price_from(body);
    if (auto v = optional_text(body, "categoryId")) {
        // Stores the id that resolve_category returns, not the text that was sent.
        item.category_id = category_of(c, *v, item.restaurant_id).id;
    }
    if (auto v = optional_text(body, "image", kImageText))
        item.image = *v;
    if (auto v = optional_text(body, "description", kDescriptionText))
        item.description = *v;
    if (auto v = optional_bool(body, "isAvailable"))
        item.is_available = *v;
}

// The CSV import sends availability as a boolean; a text from a hand-made file is read too.
bool availability_from(const json& row) {
    // A missing or null value means available. Texts are trimmed and lower-cased first, so " YES "
    // reads as true. Any other text, or a number, is refused with 400.
    auto it = row.find("isAvailable");
    if (it == row.end() || it->is_null())
        return true;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_string()) {
        const std::string v = to_lower(trim(it->get<std::string>()));
        // A blank cell counts as available, like a missing one.
        if (v == "" || v == "true" || v == "yes" || v == "1" || v == "available")
            return true;
        if (v == "false" || v == "no" || v == "0" || v == "hidden")
            return false;
    }
    throw bad_request("isAvailable must be true or false");
}

} // namespace

void register_menu_routes(Router& r) {

    r.get("/api/categories", Access::SignedIn, [](Call& c) -> Reply {
        require_floor(c.who());
        const std::string rid = scope_restaurant(c.conn, c.who(), query(c.req, "restaurantId"));
        json out = json::array();
        for (const auto& cat : db::list_categories(c.conn, rid))
            out.push_back(db::to_json(cat));
        return {200, std::move(out)};
    });

    r.post("/api/categories", Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::Admin});
        const json body = parse_object_body(c.req);
        const std::string rid =
            scope_restaurant(c.conn, c.who(), optional_text(body, "restaurantId").value_or(""));
        const auto client_id = optional_text(body, "id");
        const std::string name = name_from(body);
        db::WriteTransaction tx(c.conn);
        if (client_id) {
            if (auto cat = db::resolve_category(c.conn, rid, *client_id, db::Deleted::Included))
                return {200, db::to_json(*cat)};
        }
        const std::string now = iso_utc(Clock::now());
        db::CategoryRow cat{new_uuid(), rid, name, now, now};
        db::insert_category(c.conn, cat, client_id);
        tx.commit();
        return {201, db::to_json(cat)};
    });

    r.del(std::string("/api/categories/") + kId, Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::Admin});
        const Reply deleted{200, {{"message", "Category deleted"}}};
        db::WriteTransaction tx(c.conn);
        const auto cat = db::resolve_category(c.conn, c.who().restaurant_id, c.param(1));
        if (!cat) {
            // Deleted before: a deletion sent again after its answer was lost answers as the first.
            own_category(c, c.param(1), db::Deleted::Included);
            return deleted;
        }
        db::delete_category(c.conn, cat->id, iso_utc(Clock::now()));
        tx.commit();
        return deleted;
    });

    r.get("/api/menu-items", Access::SignedIn, [](Call& c) -> Reply {
        require_floor(c.who());
        const std::string rid = scope_restaurant(c.conn, c.who(), query(c.req, "restaurantId"));
        std::optional<std::string> category;
        // A categoryId that resolves is replaced by the stored id, so both spellings of the same
        // category share one cache entry. One that does not resolve is kept as sent and still used
        // as the filter.
        if (c.req.has_param("categoryId")) {
            category = query(c.req, "categoryId");
            if (auto cat = db::resolve_category(c.conn, rid, *category))
                category = cat->id;
        }
        const MenuCache::Key key{rid, category};
        // The version is read before the list, so a list is never older than its version.
        const int64_t version = db::menu_version(c.conn, rid);
        // On a hit the cached text for this version is served. On a miss the JSON is built once,
        // stored under the version read above, and the same shared string is returned.
        if (auto text = c.state.menu_cache.find(key, version))
            return {200, std::move(text)};
        json out = json::array();
        for (const auto& m : db::list_menu_items(c.conn, rid, category))
            out.push_back(db::to_json(m));
        // A shared pointer holds the text, so the cache and this reply use the one string.
        auto text = std::make_shared<const std::string>(to_text(out));
        c.state.menu_cache.store(key, version, text);
        return {200, std::move(text)};
    });

    r.post("/api/menu-items/bulk-delete", Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::Admin});
        const json body = parse_object_body(c.req);
        auto ids = body.find("ids");
        // The whole list is checked before anything is deleted, so one id that is not a text
        // refuses the request and deletes nothing.
        if (ids == body.end() || !ids->is_array())
            throw bad_request("ids must be a list");
        if (ids->size() > kMaxImportRows)
            throw bad_request("ids must hold at most 5000 ids");
        for (const auto& id : *ids) {
            if (!id.is_string())
                throw bad_request("ids must be a list of texts");
        }
        // Uses the caller's own restaurant; a restaurantId in the body is not read.
        const std::string rid = *c.who().restaurant_id;
        const std::string now = iso_utc(Clock::now());
        db::WriteTransaction tx(c.conn);
        int64_t deleted = 0;
        // Ids of other restaurants and unknown ids are skipped.
        for (const auto& id : *ids) {
            if (auto item = db::resolve_menu_item(c.conn, rid, id.get<std::string>()))
                deleted += db::delete_menu_item(c.conn, rid, item->id, now);
        }
        tx.commit();
        return {200, {{"count", deleted}}};
    });

    r.post("/api/menu-items/bulk", Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::Admin});
        const json body = parse_object_body(c.req);
        const std::string rid =
            scope_restaurant(c.conn, c.who(), optional_text(body, "restaurantId").value_or(""));
        auto rows = body.find("items");
        if (rows == body.end() || !rows->is_array())
            throw bad_request("items must be a list");
        // An empty file is refused rather than answered with a count of 0.
        if (rows->empty())
            throw bad_request("The file holds no menu items");
        if (rows->size() > kMaxImportRows)
            throw bad_request("The file holds more than 5000 menu items");

        // One transaction covers the whole file. A refusal on any row leaves before tx.commit(),
        // so no item or category from the file is kept.
        db::WriteTransaction tx(c.conn);
        // Categories are matched by name regardless of case and surrounding blanks.
        std::unordered_map<std::string, std::string> by_key;
        // Seeded with the restaurant's existing categories, so an import row naming " drinks "
        // joins an existing "Drinks".
        for (const auto& cat : db::list_categories(c.conn, rid))
            by_key[domain::category_key(cat.name)] = cat.id;
        const std::string now = iso_utc(Clock::now());
        size_t position = 0;
        for (const auto& row : *rows) {
            ++position;
            if (!row.is_object())
                throw bad_request("Row " + std::to_string(position) + ": not an item");
            // The wizard names each item's sheet row, so a refusal points at the same row as
            // its own checks; a caller without it gets the item's place in the list.
            const auto sheet_row = optional_integer(row, "row");
            // A row that gives row 12 is reported as "Row 12: ". A missing or non-positive row
            // number falls back to the item's place in the list, counted from 1.
            const std::string where =
                "Row " + std::to_string(sheet_row && *sheet_row > 0 ? *sheet_row : position) + ": ";
            try {
                db::MenuItemRow item;
                item.id = new_uuid();
                item.restaurant_id = rid;
                item.name = name_from(row);
                item.price = price_from(row);
                std::string cat_name = trim(optional_text(row, "category").value_or(""));
                // Items with a blank category go into "General", which is created if needed.
                if (cat_name.empty())
                    cat_name = "General";
                // operator[] inserts an empty id for a key not seen yet. An empty id therefore
                // means "no category yet": the first such row creates the category, and later rows
                // with the same key reuse it.
                auto& cat_id = by_key[domain::category_key(cat_name)];
                if (cat_id.empty()) {
                    db::CategoryRow cat{new_uuid(), rid, cat_name, now, now};
                    db::insert_category(c.conn, cat, std::nullopt);
                    cat_id = cat.id;
                }
                item.category_id = cat_id;
                item.image = optional_text(row, "image", kImageText).value_or("");
                // An image of only blanks also gets the default.
                if (trim(item.image).empty())
                    item.image = kDefaultImage;
                item.description = optional_text(row, "description", kDescriptionText).value_or("");
                item.is_available = availability_from(row);
                item.created_at = item.updated_at = now;
                db::insert_menu_item(c.conn, item, std::nullopt);
            } catch (const ApiError& e) {
                // Keeps the status and adds the row in front of the message, for example "Row 7:
                // price is required". Exceptions that are not ApiError pass through without the
                // row prefix.
                throw ApiError{e.status, where + e.message};
            }
        }
        tx.commit();
        // The count is every row in the file, since each row was either inserted or the whole
        // request was refused.
        return {201, {{"count", rows->size()}}};
    });

    r.post("/api/menu-items", Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::Admin});
        const json body = parse_object_body(c.req);
        const std::string rid =
            scope_restaurant(c.conn, c.who(), optional_text(body, "restaurantId").value_or(""));
        const auto client_id = optional_text(body, "id");
        db::WriteTransaction tx(c.conn);
        // Checked inside the transaction, before any field is validated.
        if (client_id) {
            if (auto m = db::resolve_menu_item(c.conn, rid, *client_id, db::Deleted::Included))
                return {200, db::to_json(*m)};
        }
        db::MenuItemRow item;
        item.id = new_uuid();
        item.restaurant_id = rid;
        // Unlike a patch, create requires name, price and categoryId; apply_item_fields then reads
        // any optional members on top of them.
        item.name = name_from(body);
        item.price = price_from(body);
        item.category_id = category_of(c, require_text(body, "categoryId"), rid).id;
        // Set before apply_item_fields, so a body without an image keeps the default.
        item.image = kDefaultImage;
        apply_item_fields(c, body, item);
        item.created_at = item.updated_at = iso_utc(Clock::now());
        db::insert_menu_item(c.conn, item, client_id);
        tx.commit();
        // The reply is read back through find_menu_item rather than built from the local row.
        return {201, db::to_json(*db::find_menu_item(c.conn, item.id))};
    });

    r.patch(std::string("/api/menu-items/") + kId, Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::Admin});
        const json body = parse_object_body(c.req);
        db::WriteTransaction tx(c.conn);
        // The item is loaded inside the transaction, so the changes apply to the row as it stands
        // for this write.
        auto item = own_menu_item(c, c.param(1));
        apply_item_fields(c, body, item);
        item.updated_at = iso_utc(Clock::now());
        db::update_menu_item(c.conn, item);
        tx.commit();
        return {200, db::to_json(*db::find_menu_item(c.conn, item.id))};
    });

    r.del(std::string("/api/menu-items/") + kId, Access::SignedIn, [](Call& c) -> Reply {
        require_role(c.who(), {Role::Admin});
        const Reply deleted{200, {{"message", "Menu item deleted"}}};
        db::WriteTransaction tx(c.conn);
        const auto item = db::resolve_menu_item(c.conn, c.who().restaurant_id, c.param(1));
        if (!item) {
            // Deleted before, alone or with its category: a deletion sent again answers as the
            // first.
            own_menu_item(c, c.param(1), db::Deleted::Included);
            return deleted;
        }
        // Passes the row's own restaurant_id to delete_menu_item along with its id.
        db::delete_menu_item(c.conn, item->restaurant_id, item->id, iso_utc(Clock::now()));
        tx.commit();
        return deleted;
    });
}

} // namespace plovani::http
