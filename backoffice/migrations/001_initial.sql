-- Ids are UUID texts made by the service; times are ISO 8601 UTC texts with milliseconds,
-- so they sort and compare as text.
CREATE TABLE restaurants (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    address TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    gst_number TEXT NOT NULL DEFAULT '',
    gst_percentage REAL,
    next_bill_number INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE users (
    id TEXT PRIMARY KEY,
    restaurant_id TEXT REFERENCES restaurants(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    email TEXT NOT NULL UNIQUE,
    role TEXT NOT NULL CHECK (role IN ('SUPER_ADMIN', 'ADMIN', 'STAFF')),
    password_hash TEXT NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX users_by_restaurant ON users(restaurant_id);

-- Only a hash of each bearer token is kept, so a copy of the database signs nobody in.
CREATE TABLE sessions (
    token_hash BLOB PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    expires_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE INDEX sessions_by_user ON sessions(user_id);

CREATE TABLE dining_tables (
    id TEXT PRIMARY KEY,
    restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    number TEXT NOT NULL,
    capacity INTEGER NOT NULL,
    status TEXT NOT NULL DEFAULT 'EMPTY' CHECK (status IN ('EMPTY', 'OCCUPIED')),
    current_order_id TEXT REFERENCES orders(id) ON DELETE SET NULL,
    client_id TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (restaurant_id, client_id)
);
CREATE INDEX tables_by_restaurant ON dining_tables(restaurant_id);

CREATE TABLE categories (
    id TEXT PRIMARY KEY,
    restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    client_id TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (restaurant_id, client_id)
);
CREATE INDEX categories_by_restaurant ON categories(restaurant_id);

CREATE TABLE menu_items (
    id TEXT PRIMARY KEY,
    restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    category_id TEXT NOT NULL REFERENCES categories(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    price REAL NOT NULL CHECK (price >= 0),
    image TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    is_available INTEGER NOT NULL DEFAULT 1,
    client_id TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (restaurant_id, client_id)
);
CREATE INDEX menu_items_by_restaurant ON menu_items(restaurant_id, created_at);
CREATE INDEX menu_items_by_category ON menu_items(category_id);

CREATE TABLE coupons (
    id TEXT PRIMARY KEY,
    restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    code TEXT NOT NULL,
    discount_percentage REAL NOT NULL CHECK (discount_percentage >= 1 AND discount_percentage <= 100),
    is_active INTEGER NOT NULL DEFAULT 1,
    client_id TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (restaurant_id, code),
    UNIQUE (restaurant_id, client_id)
);

-- An order keeps its table's label, and each line its item's name, image and category, so
-- bills and exports of old orders survive deleted tables and menu items.
CREATE TABLE orders (
    id TEXT PRIMARY KEY,
    restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    table_id TEXT REFERENCES dining_tables(id) ON DELETE SET NULL,
    table_number TEXT NOT NULL,
    bill_number INTEGER NOT NULL,
    status TEXT NOT NULL CHECK (status IN ('PENDING', 'COMPLETED')),
    coupon_code TEXT,
    discount_amount REAL NOT NULL,
    total_amount REAL NOT NULL,
    tax_amount REAL NOT NULL,
    final_amount REAL NOT NULL,
    payment_method TEXT,
    client_id TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    completed_at TEXT,
    UNIQUE (restaurant_id, bill_number),
    UNIQUE (restaurant_id, client_id)
);
CREATE INDEX orders_by_restaurant ON orders(restaurant_id, created_at);
CREATE INDEX orders_by_table ON orders(table_id);

CREATE TABLE order_items (
    id TEXT PRIMARY KEY,
    order_id TEXT NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    menu_item_id TEXT NOT NULL,
    name TEXT NOT NULL,
    image TEXT NOT NULL,
    category_name TEXT NOT NULL,
    price REAL NOT NULL,
    quantity INTEGER NOT NULL CHECK (quantity >= 1)
);
CREATE INDEX order_items_by_order ON order_items(order_id, position);

CREATE TABLE system_settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
INSERT INTO system_settings (key, value) VALUES ('supportNumber', '');
