-- A table is removed for good; its ids are kept, so that a removal sent again after its answer
-- was lost answers as the first one did, while an id never known stays unknown.
CREATE TABLE deleted_tables (
    id TEXT PRIMARY KEY,
    restaurant_id TEXT NOT NULL REFERENCES restaurants(id) ON DELETE CASCADE,
    client_id TEXT,
    deleted_at TEXT NOT NULL
);
CREATE INDEX deleted_tables_by_client_id ON deleted_tables(restaurant_id, client_id);
