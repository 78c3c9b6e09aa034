-- A counter that moves with every change to a restaurant's menu, kept by triggers so that no
-- write path can forget it; the service caches the menu list per version.
ALTER TABLE restaurants ADD COLUMN menu_version INTEGER NOT NULL DEFAULT 0;

CREATE TRIGGER menu_items_inserted AFTER INSERT ON menu_items BEGIN
    UPDATE restaurants SET menu_version = menu_version + 1 WHERE id = NEW.restaurant_id;
END;
CREATE TRIGGER menu_items_updated AFTER UPDATE ON menu_items BEGIN
    UPDATE restaurants SET menu_version = menu_version + 1
    WHERE id IN (OLD.restaurant_id, NEW.restaurant_id);
END;
CREATE TRIGGER menu_items_deleted AFTER DELETE ON menu_items BEGIN
    UPDATE restaurants SET menu_version = menu_version + 1 WHERE id = OLD.restaurant_id;
END;
CREATE TRIGGER categories_updated AFTER UPDATE ON categories BEGIN
    UPDATE restaurants SET menu_version = menu_version + 1
    WHERE id IN (OLD.restaurant_id, NEW.restaurant_id);
END;
