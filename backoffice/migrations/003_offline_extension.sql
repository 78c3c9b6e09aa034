-- Marks the lines an order received from an offline extension of an order placed online. The
-- offline cart is cumulative and the app may re-send it, so a new extension replaces these
-- lines instead of adding to them.
ALTER TABLE order_items ADD COLUMN offline_extension INTEGER NOT NULL DEFAULT 0;
