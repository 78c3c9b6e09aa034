-- What the reports sum, kept per restaurant and local day, so a period is read from one row per
-- day instead of from every order: the paid orders' revenue and count, the revenue per local hour
-- (a JSON list of 24 numbers) and the line sales per category (a JSON object whose keys are "c"
-- and the hex of the category's name, so that no name can break a JSON path).
-- An order counts on the local day of its created_at; the zone is the service's, kept in
-- daily_sales_zone, and the service rebuilds the summary when it is started in another zone.
-- Triggers keep the summary in the transaction of every write to orders and their lines.
CREATE TABLE daily_sales_zone (
    only INTEGER PRIMARY KEY CHECK (only = 1),
    utc_offset_minutes INTEGER NOT NULL
);
INSERT INTO daily_sales_zone (only, utc_offset_minutes) VALUES (1, 0);

CREATE TABLE daily_sales (
    restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    revenue REAL NOT NULL DEFAULT 0,
    orders INTEGER NOT NULL DEFAULT 0,
    hours TEXT NOT NULL DEFAULT '[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]',
    categories TEXT NOT NULL DEFAULT '{}',
    PRIMARY KEY (restaurant_id, day)
) WITHOUT ROWID;

-- One change to the summary: an order's revenue and count (category NULL), or one line's sales
-- in its category. Inserting into this view applies the change; it stores nothing itself.
CREATE VIEW daily_sales_change AS
    SELECT NULL AS restaurant_id, NULL AS created_at, 0.0 AS revenue, 0 AS orders,
           NULL AS category, 0.0 AS sales
    WHERE 0;

CREATE TRIGGER daily_sales_apply INSTEAD OF INSERT ON daily_sales_change
BEGIN
    -- Only an addition makes a day: taking away from a day that is gone (its restaurant deleted)
    -- changes nothing.
    INSERT INTO daily_sales (restaurant_id, day)
        SELECT NEW.restaurant_id, date(NEW.created_at, z.utc_offset_minutes || ' minutes')
        FROM daily_sales_zone z
        WHERE (NEW.orders > 0 OR NEW.sales > 0 OR NEW.revenue > 0)
          AND date(NEW.created_at, z.utc_offset_minutes || ' minutes') IS NOT NULL
        ON CONFLICT DO NOTHING;
    UPDATE daily_sales SET
        revenue = revenue + NEW.revenue,
        orders = orders + NEW.orders,
        hours = CASE WHEN NEW.revenue = 0 THEN hours ELSE
            (SELECT json_set(hours, '$[' || h.at || ']', (hours ->> ('$[' || h.at || ']')) + NEW.revenue)
             FROM (SELECT CAST(strftime('%H', NEW.created_at, z.utc_offset_minutes || ' minutes')
                               AS INTEGER) AS at
                   FROM daily_sales_zone z) h) END,
        categories = CASE WHEN NEW.category IS NULL THEN categories ELSE
            json_set(categories, '$.c' || hex(NEW.category),
                     coalesce(categories ->> ('$.c' || hex(NEW.category)), 0) + NEW.sales) END
    WHERE restaurant_id = NEW.restaurant_id
      AND day = (SELECT date(NEW.created_at, z.utc_offset_minutes || ' minutes')
                 FROM daily_sales_zone z);
END;

CREATE TRIGGER daily_sales_order_inserted AFTER INSERT ON orders
WHEN NEW.status = 'COMPLETED'
BEGIN
    INSERT INTO daily_sales_change
        VALUES (NEW.restaurant_id, NEW.created_at, NEW.final_amount, 1, NULL, 0);
    INSERT INTO daily_sales_change
        SELECT NEW.restaurant_id, NEW.created_at, 0, 0, category_name, price * quantity
        FROM order_items WHERE order_id = NEW.id;
END;

CREATE TRIGGER daily_sales_order_updated
AFTER UPDATE OF status, final_amount, created_at, restaurant_id ON orders
WHEN (OLD.status = 'COMPLETED' OR NEW.status = 'COMPLETED')
 AND (OLD.status IS NOT NEW.status OR OLD.final_amount IS NOT NEW.final_amount
      OR OLD.created_at IS NOT NEW.created_at OR OLD.restaurant_id IS NOT NEW.restaurant_id)
BEGIN
    INSERT INTO daily_sales_change
        SELECT OLD.restaurant_id, OLD.created_at, -OLD.final_amount, -1, NULL, 0
        WHERE OLD.status = 'COMPLETED';
    INSERT INTO daily_sales_change
        SELECT OLD.restaurant_id, OLD.created_at, 0, 0, category_name, -(price * quantity)
        FROM order_items WHERE order_id = OLD.id AND OLD.status = 'COMPLETED';
    INSERT INTO daily_sales_change
        SELECT NEW.restaurant_id, NEW.created_at, NEW.final_amount, 1, NULL, 0
        WHERE NEW.status = 'COMPLETED';
    INSERT INTO daily_sales_change
        SELECT NEW.restaurant_id, NEW.created_at, 0, 0, category_name, price * quantity
        FROM order_items WHERE order_id = NEW.id AND NEW.status = 'COMPLETED';
END;

-- Before the delete, while the lines are still there; their own delete, by the cascade, then
-- finds no paid order above them.
CREATE TRIGGER daily_sales_order_deleted BEFORE DELETE ON orders
WHEN OLD.status = 'COMPLETED'
BEGIN
    INSERT INTO daily_sales_change
        VALUES (OLD.restaurant_id, OLD.created_at, -OLD.final_amount, -1, NULL, 0);
    INSERT INTO daily_sales_change
        SELECT OLD.restaurant_id, OLD.created_at, 0, 0, category_name, -(price * quantity)
        FROM order_items WHERE order_id = OLD.id;
END;

CREATE TRIGGER daily_sales_line_inserted AFTER INSERT ON order_items
BEGIN
    INSERT INTO daily_sales_change
        SELECT o.restaurant_id, o.created_at, 0, 0, NEW.category_name, NEW.price * NEW.quantity
        FROM orders o WHERE o.id = NEW.order_id AND o.status = 'COMPLETED';
END;

CREATE TRIGGER daily_sales_line_deleted AFTER DELETE ON order_items
BEGIN
    INSERT INTO daily_sales_change
        SELECT o.restaurant_id, o.created_at, 0, 0, OLD.category_name, -(OLD.price * OLD.quantity)
        FROM orders o WHERE o.id = OLD.order_id AND o.status = 'COMPLETED';
END;

CREATE TRIGGER daily_sales_line_updated
AFTER UPDATE OF order_id, category_name, price, quantity ON order_items
BEGIN
    INSERT INTO daily_sales_change
        SELECT o.restaurant_id, o.created_at, 0, 0, OLD.category_name, -(OLD.price * OLD.quantity)
        FROM orders o WHERE o.id = OLD.order_id AND o.status = 'COMPLETED';
    INSERT INTO daily_sales_change
        SELECT o.restaurant_id, o.created_at, 0, 0, NEW.category_name, NEW.price * NEW.quantity
        FROM orders o WHERE o.id = NEW.order_id AND o.status = 'COMPLETED';
END;

-- The summary of the orders already stored, in UTC until the service says otherwise.
INSERT INTO daily_sales_change
    SELECT restaurant_id, MIN(created_at), TOTAL(final_amount), COUNT(*), NULL, 0
    FROM orders WHERE status = 'COMPLETED'
    GROUP BY restaurant_id, strftime('%Y-%m-%d %H', created_at);
INSERT INTO daily_sales_change
    SELECT o.restaurant_id, MIN(o.created_at), 0, 0, i.category_name, TOTAL(i.price * i.quantity)
    FROM order_items i JOIN orders o ON o.id = i.order_id WHERE o.status = 'COMPLETED'
    GROUP BY o.restaurant_id, date(o.created_at), i.category_name;
