-- Deleted categories, menu items and coupons are kept for the orders and the offline replays
-- that still name them; every list and lookup of the live menu leaves them out.
ALTER TABLE categories ADD COLUMN deleted_at TEXT;
ALTER TABLE menu_items ADD COLUMN deleted_at TEXT;

-- A code names one live coupon: a deleted coupon frees its code for a new one.
CREATE TABLE coupons_kept (
    id TEXT PRIMARY KEY,
    restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    code TEXT NOT NULL,
    discount_percentage REAL NOT NULL CHECK (discount_percentage >= 1 AND discount_percentage <= 100),
    is_active INTEGER NOT NULL DEFAULT 1,
    client_id TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    deleted_at TEXT,
    UNIQUE (restaurant_id, client_id)
);
INSERT INTO coupons_kept (id, restaurant_id, code, discount_percentage, is_active, client_id,
                          created_at, updated_at)
    SELECT id, restaurant_id, code, discount_percentage, is_active, client_id, created_at,
           updated_at FROM coupons;
DROP TABLE coupons;
ALTER TABLE coupons_kept RENAME TO coupons;
CREATE UNIQUE INDEX coupons_live_code ON coupons(restaurant_id, code) WHERE deleted_at IS NULL;

-- What each offline edit of an order last changed, per menu item (negative for lines reduced or
-- removed). A later send of the same edit applies only what differs from it, so a re-send, a
-- lost answer or a grown cart is never counted twice. The edit '' stands for the requests of the
-- older app, which carry an order id but no edit id.
CREATE TABLE order_edits (
    order_id TEXT NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    edit_id TEXT NOT NULL,
    menu_item_id TEXT NOT NULL,
    quantity INTEGER NOT NULL CHECK (quantity <> 0),
    PRIMARY KEY (order_id, edit_id, menu_item_id)
) WITHOUT ROWID;

-- The older rule kept an online order's offline extension as marked lines, and replaced all the
-- lines of an order made offline: both become what the older app's edit last changed.
INSERT INTO order_edits (order_id, edit_id, menu_item_id, quantity)
    SELECT order_id, '', menu_item_id, SUM(quantity) FROM order_items
    WHERE offline_extension = 1 GROUP BY order_id, menu_item_id;
INSERT INTO order_edits (order_id, edit_id, menu_item_id, quantity)
    SELECT i.order_id, '', i.menu_item_id, SUM(i.quantity)
    FROM order_items i JOIN orders o ON o.id = i.order_id
    WHERE o.client_id IS NOT NULL
      AND NOT EXISTS (SELECT 1 FROM order_items x
                      WHERE x.order_id = o.id AND x.offline_extension = 1)
    GROUP BY i.order_id, i.menu_item_id;
ALTER TABLE order_items DROP COLUMN offline_extension;
