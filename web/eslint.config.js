// Imports flow one way: pure helpers → data (api, store, sync) → shared views (print,
// components) → screens (pages) → the shell (app). Nothing reaches back up the line.
import tsParser from '@typescript-eslint/parser';
import importPlugin from 'eslint-plugin-import';

const layer = (target, from, message) => ({ target, from, message });

export default [
  {
    files: ['api/**/*.{ts,tsx}', 'store/**/*.{ts,tsx}', 'sync/**/*.{ts,tsx}', 'lib/**/*.{ts,tsx}', 'print/**/*.{ts,tsx}',
      'components/**/*.{ts,tsx}', 'pages/**/*.{ts,tsx}', 'app/**/*.{ts,tsx}', 'main.tsx'],
    languageOptions: { parser: tsParser, ecmaVersion: 'latest', sourceType: 'module' },
    plugins: { import: importPlugin },
    settings: { 'import/resolver': { node: { extensions: ['.ts', '.tsx', '.js'] } } },
    rules: {
      'import/no-restricted-paths': [
        'error',
        {
          zones: [
            layer('./lib', ['./api', './store', './sync', './print', './components', './pages', './app'], 'lib holds pure helpers only'),
            layer('./api', ['./sync', './print', './components', './pages', './app'], 'the API client knows no screen'),
            layer('./store', ['./api', './sync', './print', './components', './pages', './app'], 'the store knows no screen'),
            layer('./sync', ['./print', './components', './pages', './app'], 'sync knows no screen'),
            layer('./print', ['./pages', './app'], 'shared views know no screen'),
            layer('./components', ['./pages', './app'], 'shared views know no screen'),
            layer('./pages', ['./app'], 'screens know nothing of the shell'),
          ],
        },
      ],
    },
  },
];
