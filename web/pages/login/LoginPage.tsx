import { useLayoutEffect, useState, type FormEvent } from 'react';
import { ChevronRight, LoaderCircle } from 'lucide-react';
import { useNavigate } from 'react-router';
import { authApi } from '../../api/authApi';
import { apiErrorMessage, apiErrorStatus, describeApiError } from '../../api/client';
import { systemSettingsApi } from '../../api/systemSettingsApi';
import { setToken } from '../../lib/authToken';
import { SAMPLE_EMAIL_PLACEHOLDER, SUPPORT_NUMBER_PLACEHOLDER } from '../../lib/config';
import { useAppStore } from '../../store/appStore';

const TEXTURE_URL = 'https://www.transparenttextures.com/patterns/cubes.png';

export default function LoginPage() {
  const setUser = useAppStore((s) => s.setUser);
  const navigate = useNavigate();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [supportNumber, setSupportNumber] = useState(SUPPORT_NUMBER_PLACEHOLDER);

  // Asked for as soon as the page is in the document, not after its first paint.
  useLayoutEffect(() => {
    let live = true;
    systemSettingsApi
      .getSettings()
      .then(({ data }) => {
        if (live && data?.supportNumber) setSupportNumber(data.supportNumber);
      })
      .catch((err: unknown) => {
        console.error('Failed to load system settings', describeApiError(err));
      });
    return () => {
      live = false;
    };
  }, []);

  async function signIn(e: FormEvent) {
    e.preventDefault();
    setBusy(true);
    setError('');
    try {
      const { data } = await authApi.login(email, password);
      const token = data?.access_token || data?.token;
      if (!token || !data.user) throw new Error('incomplete sign-in answer');
      await setToken(token);
      setUser(data.user);
      navigate(data.user.role === 'SUPER_ADMIN' ? '/super-admin-dashboard' : '/');
    } catch (err: unknown) {
      // Too many failed tries: the service's text says how long to wait.
      const throttled = apiErrorStatus(err) === 429 ? apiErrorMessage(err) : undefined;
      setError(throttled ?? 'Invalid email or password');
    } finally {
      setBusy(false);
    }
  }

  return (
    <div
      className="flex min-h-screen flex-col items-center justify-center bg-background px-4 py-10"
      style={{ backgroundImage: `url(${TEXTURE_URL})` }}
    >
      <div className="w-full max-w-md fade-in">
        <div className="mb-8 flex flex-col items-center text-center">
          <img src="/logo.png" alt="Plovani Logo" className="mb-4 h-24 w-24 rounded-3xl shadow-lg" />
          <h1 className="text-4xl font-black text-accent">Plovani</h1>
          <p className="mt-2 font-medium text-secondary">Log in to your POS terminal</p>
        </div>
        <form className="card space-y-5 p-8" onSubmit={signIn}>
          {error && (
            <div role="alert" className="rounded-xl bg-primary-light px-4 py-3 text-sm font-semibold text-primary">
              {error}
            </div>
          )}
          <label className="block">
            <span className="mb-2 block text-sm font-bold text-accent">Email Address</span>
            <input
              type="email"
              autoComplete="email"
              className="input"
              required
              placeholder={SAMPLE_EMAIL_PLACEHOLDER}
              value={email}
              onChange={(e) => setEmail(e.target.value)}
            />
          </label>
          <label className="block">
            <span className="mb-2 block text-sm font-bold text-accent">Password</span>
            <input
              type="password"
              autoComplete="current-password"
              className="input"
              required
              placeholder="••••••••"
              value={password}
              onChange={(e) => setPassword(e.target.value)}
            />
          </label>
          <button type="submit" className="btn btn-primary w-full gap-2" disabled={busy}>
            {busy ? (
              <LoaderCircle className="h-5 w-5 animate-spin" aria-label="Signing in" />
            ) : (
              <>
                Sign In
                <ChevronRight className="h-5 w-5" />
              </>
            )}
          </button>
        </form>
        <p className="mt-6 text-center text-sm text-secondary">
          Need help? <span className="font-semibold text-accent">Call {supportNumber}</span>
        </p>
      </div>
    </div>
  );
}
