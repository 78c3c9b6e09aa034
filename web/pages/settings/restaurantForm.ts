// The restaurant's billing data as the settings form edits it and as it is sent back.
import type { Restaurant } from '../../lib/types';

export interface RestaurantForm {
  name: string;
  gstNumber: string;
  gstPercentage: string;
  address: string;
  phone: string;
}

export const DEFAULT_GST_TEXT = '5';

export const EMPTY_RESTAURANT_FORM: RestaurantForm = {
  name: '',
  gstNumber: '',
  gstPercentage: DEFAULT_GST_TEXT,
  address: '',
  phone: '',
};

const text = (value: unknown): string => (value === undefined || value === null ? '' : String(value));

/** The form filled from the record; only the snake_case GST keys are read here. */
export function restaurantFormOf(record: Restaurant): RestaurantForm {
  const rate = record.gst_percentage;
  return {
    name: text(record.name),
    gstNumber: text(record.gst_number),
    gstPercentage: rate === undefined || rate === null ? DEFAULT_GST_TEXT : String(rate),
    address: text(record.address),
    phone: text(record.phone),
  };
}

/** Both forms of both GST keys, every value the form's text as it stands. */
export function restaurantSettingsBody(form: RestaurantForm): Record<string, string> {
  return {
    name: form.name,
    gstNumber: form.gstNumber,
    gstPercentage: form.gstPercentage,
    address: form.address,
    phone: form.phone,
    gst_number: form.gstNumber,
    gst_percentage: form.gstPercentage,
  };
}
