// The sample spreadsheet handed out by the import wizard; it imports without changes.

export const MENU_TEMPLATE_NAME = 'menu_template.csv';

export const MENU_TEMPLATE_LINES = [
  'Item Name,Category,Price,Emoji,Description,Available',
  'Margarita Pizza,Pizza,399.00,\u{1F355},Classic cheese pizza with fresh basil,true',
  'Veg Burger,Burgers,149.00,\u{1F354},Crispy double-patty veggie burger,true',
  'French Fries,Snacks,99.00,\u{1F35F},Crispy golden fries served with ketchup,true',
  'Mango Shake,Beverages,129.00,\u{1F96D},Rich and creamy fresh mango shake,true',
  'Chocolate Brownie,Desserts,179.00,\u{1F370},Warm chocolate brownie with walnuts,true',
] as const;

/** UTF-8 without a byte-order mark, lines joined by LF, no line end after the last. */
export const MENU_TEMPLATE_TEXT = MENU_TEMPLATE_LINES.join('\n');
