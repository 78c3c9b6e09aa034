// Build-time settings; every value can be overridden with a VITE_ variable at build time.
export const API_BASE_URL: string =
  import.meta.env.VITE_API_BASE_URL ?? 'http://127.0.0.1:8787/api';
export const SUPPORT_NUMBER_PLACEHOLDER: string =
  import.meta.env.VITE_SUPPORT_NUMBER_PLACEHOLDER ?? '+91 00000 00000';
export const STAFF_EMAIL_DOMAIN: string =
  import.meta.env.VITE_STAFF_EMAIL_DOMAIN ?? 'plovani.staff';
export const SAMPLE_EMAIL_PLACEHOLDER = 'name@restaurant.com';
