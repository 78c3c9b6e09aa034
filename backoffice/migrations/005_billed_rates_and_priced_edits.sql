-- The rates an order's amounts were computed with: the coupon's percentage (none without a
-- coupon) and the GST rate. A replay brings the rates its bill used; orders from before have
-- none recorded.
ALTER TABLE orders ADD COLUMN coupon_percentage REAL;
ALTER TABLE orders ADD COLUMN gst_rate REAL;

-- An edit whose base lines carry prices counts what it changed per menu item and unit price
-- (in paise); an edit of the older app counts per menu item, with no price.
CREATE TABLE order_edits_priced (
    order_id TEXT NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    edit_id TEXT NOT NULL,
    menu_item_id TEXT NOT NULL,
    price_paise INTEGER,
    quantity INTEGER NOT NULL CHECK (quantity <> 0)
);
INSERT INTO order_edits_priced (order_id, edit_id, menu_item_id, price_paise, quantity)
    SELECT order_id, edit_id, menu_item_id, NULL, quantity FROM order_edits;
DROP TABLE order_edits;
ALTER TABLE order_edits_priced RENAME TO order_edits;
CREATE UNIQUE INDEX order_edits_by_line
    ON order_edits(order_id, edit_id, menu_item_id, IFNULL(price_paise, -1));
