/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** Back-office base URL, ending in /api. */
  readonly VITE_API_BASE_URL?: string;
  /** Shown on the sign-in screen when the service has no support number. */
  readonly VITE_SUPPORT_NUMBER_PLACEHOLDER?: string;
  /** Domain of the staff logins the settings screen previews. */
  readonly VITE_STAFF_EMAIL_DOMAIN?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
