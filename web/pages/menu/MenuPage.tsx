import { Plus, Search, Upload, X } from 'lucide-react';
import { useCallback, useState } from 'react';
import { describeApiError, menuApi } from '../../api';
import { cn } from '../../components/cn';
import type { MenuItem } from '../../lib/types';
import { useAppStore } from '../../store/appStore';
import { isOnline } from '../../sync/connection';
import { keptOrTold } from '../../sync/keptStore';
import CsvImportWizard from './CsvImportWizard';
import { DeleteSelectedButton } from './DeleteSelectedButton';
import { CategoryDialog, ItemDialog } from './MenuDialogs';
import {
  ALL_CATEGORIES,
  allVisibleSelected,
  EMPTY_ITEM_FORM,
  formFromItem,
  searchItems,
  toggleAllVisible,
  toggleSelected,
  type ItemForm,
} from './menuLogic';
import { createCategoryOffline, createItemOffline, deleteCategoryOffline, deleteItemOffline, updateItemOffline } from './menuOffline';
import { MenuTable } from './MenuTable';
import { useMenuLists } from './useMenuLists';

export default function MenuPage() {
  const user = useAppStore((s) => s.user);
  const restaurantId = user?.restaurantId ?? null;

  const [categoryFilter, setCategoryFilter] = useState(ALL_CATEGORIES);
  const [search, setSearch] = useState('');
  const { categories, items, loading, loadMenu } = useMenuLists(restaurantId, categoryFilter, user);

  const [itemDialogOpen, setItemDialogOpen] = useState(false);
  const [categoryDialogOpen, setCategoryDialogOpen] = useState(false);
  const [importOpen, setImportOpen] = useState(false);
  const [editing, setEditing] = useState<MenuItem | null>(null);
  const [itemForm, setItemForm] = useState<ItemForm>(EMPTY_ITEM_FORM);
  const [categoryName, setCategoryName] = useState('');
  const [selection, setSelection] = useState<string[]>([]);
  // A save in flight: a second press must not create the record twice.
  const [saving, setSaving] = useState(false);

  const visible = searchItems(items, search);

  const closeItemDialog = () => {
    setEditing(null);
    setItemDialogOpen(false);
  };

  const saveMenuItem = async () => {
    if (!restaurantId || saving) return;
    if (!isOnline()) {
      const kept = await keptOrTold(async () => {
        if (editing) await updateItemOffline(editing.id, itemForm, categories, restaurantId);
        else await createItemOffline(itemForm, categories, restaurantId);
        return true;
      });
      if (!kept) return;
    } else {
      const fields = {
        name: itemForm.name,
        price: itemForm.price,
        categoryId: itemForm.categoryId,
        image: itemForm.image,
        isAvailable: itemForm.isAvailable,
      };
      setSaving(true);
      try {
        if (editing) await menuApi.updateItem(editing.id, fields);
        else await menuApi.createItem({ ...fields, restaurantId });
      } catch (error) {
        console.error('Failed to save item:', describeApiError(error));
        alert('Failed to save item');
        return;
      } finally {
        setSaving(false);
      }
    }
    closeItemDialog();
    setItemForm(EMPTY_ITEM_FORM);
    void loadMenu();
  };

  const saveCategory = async () => {
    if (!restaurantId || saving) return;
    if (!isOnline()) {
      if (!(await keptOrTold(() => createCategoryOffline(categoryName, restaurantId)))) return;
    } else {
      setSaving(true);
      try {
        await menuApi.createCategory({ name: categoryName, restaurantId });
      } catch (error) {
        console.error('Failed to create category:', describeApiError(error));
        alert('Failed to create category');
        return;
      } finally {
        setSaving(false);
      }
    }
    setCategoryDialogOpen(false);
    setCategoryName('');
    void loadMenu();
  };

  const removeMenuItem = useCallback(
    async (id: string) => {
      if (!confirm('Delete this item?') || !restaurantId) return;
      if (!isOnline()) {
        await keptOrTold(() => deleteItemOffline(id, restaurantId));
      } else {
        try {
          await menuApi.deleteItem(id);
        } catch (error) {
          console.error('Failed to delete item:', describeApiError(error));
          alert('Failed to delete');
          return;
        }
      }
      void loadMenu();
    },
    [restaurantId, loadMenu],
  );

  const removeCategory = async (id: string) => {
    if (!confirm('Delete category and all its items?') || !restaurantId) return;
    if (!isOnline()) {
      await keptOrTold(() => deleteCategoryOffline(id, restaurantId));
    } else {
      try {
        await menuApi.deleteCategory(id);
      } catch (error) {
        console.error('Failed to delete category:', describeApiError(error));
        alert('Failed to delete category');
        return;
      }
    }
    void loadMenu();
  };

  const bulkDeleteSelected = async () => {
    if (!confirm(`Are you sure you want to delete ${selection.length} selected items?`) || !restaurantId) return;
    if (!isOnline()) {
      alert('Bulk delete in offline mode is not fully supported yet. Please reconnect to internet.');
      return;
    }
    try {
      await menuApi.bulkDelete(selection);
    } catch (error) {
      console.error('Failed to delete selected items:', describeApiError(error));
      alert('Failed to delete selected items.');
      return;
    }
    setSelection([]);
    void loadMenu();
  };

  const toggleRow = useCallback((id: string) => setSelection((current) => toggleSelected(current, id)), []);
  const editItem = useCallback((item: MenuItem) => {
    setEditing(item);
    setItemForm(formFromItem(item));
    setItemDialogOpen(true);
  }, []);
  const deleteRow = useCallback((id: string) => void removeMenuItem(id), [removeMenuItem]);

  return (
    <div className="space-y-8 p-8">
      <div className="flex flex-wrap items-center justify-between gap-4">
        <div>
          <h1 className="text-3xl text-accent">Menu Management</h1>
          <p className="mt-1 text-secondary">Manage your food items and categories</p>
        </div>
        <div className="flex flex-wrap gap-3">
          {selection.length > 0 && <DeleteSelectedButton count={selection.length} onDelete={() => void bulkDeleteSelected()} />}
          <button type="button" className="btn gap-2 bg-green-600 text-white hover:bg-green-700" onClick={() => setImportOpen(true)}>
            <Upload className="h-4 w-4" />
            Import CSV
          </button>
          <button type="button" className="btn btn-secondary gap-2" onClick={() => setCategoryDialogOpen(true)}>
            <Plus className="h-4 w-4" />
            Add Category
          </button>
          <button type="button" className="btn btn-primary gap-2" onClick={() => setItemDialogOpen(true)}>
            <Plus className="h-4 w-4" />
            Add Item
          </button>
        </div>
      </div>

      <div className="flex flex-wrap items-center gap-4">
        <div className="relative w-full max-w-xs">
          <Search className="absolute top-1/2 left-4 h-4 w-4 -translate-y-1/2 text-secondary" />
          <input
            type="text"
            className="input pl-10"
            placeholder="Search items..."
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        </div>
        <div className="flex flex-1 gap-2 overflow-x-auto pb-1">
          <button
            type="button"
            className={cn('btn shrink-0 px-4 py-2 text-sm', categoryFilter === ALL_CATEGORIES ? 'btn-primary' : 'btn-secondary')}
            onClick={() => setCategoryFilter(ALL_CATEGORIES)}
          >
            All Items
          </button>
          {categories.map((category) => (
            <div key={category.id} className="group relative shrink-0">
              <button
                type="button"
                className={cn('btn px-4 py-2 pr-8 text-sm', categoryFilter === category.id ? 'btn-primary' : 'btn-secondary')}
                onClick={() => setCategoryFilter(category.id)}
              >
                {category.name}
              </button>
              <button
                type="button"
                aria-label={`Delete category ${category.name}`}
                className="absolute top-1/2 right-2 -translate-y-1/2 rounded-full p-0.5 opacity-0 transition-opacity group-hover:opacity-100 focus:opacity-100"
                onClick={() => void removeCategory(category.id)}
              >
                <X className="h-3 w-3" />
              </button>
            </div>
          ))}
        </div>
      </div>

      <MenuTable
        items={visible}
        selection={selection}
        allSelected={allVisibleSelected(selection, visible)}
        loading={loading}
        onToggleAll={() => setSelection((current) => toggleAllVisible(current, visible))}
        onToggle={toggleRow}
        onEdit={editItem}
        onDelete={deleteRow}
      />

      {itemDialogOpen && (
        <ItemDialog
          editing={editing !== null}
          form={itemForm}
          categories={categories}
          saving={saving}
          onChange={setItemForm}
          onSave={() => void saveMenuItem()}
          onClose={closeItemDialog}
        />
      )}
      {categoryDialogOpen && (
        <CategoryDialog
          name={categoryName}
          saving={saving}
          onChange={setCategoryName}
          onSave={() => void saveCategory()}
          onClose={() => setCategoryDialogOpen(false)}
        />
      )}
      <CsvImportWizard open={importOpen} restaurantId={restaurantId} loadMenu={loadMenu} onClose={() => setImportOpen(false)} />
    </div>
  );
}
