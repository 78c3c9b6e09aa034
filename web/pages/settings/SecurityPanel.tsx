import { Eye, EyeOff, Loader2, ShieldCheck } from 'lucide-react';
import { useState, type FormEvent } from 'react';

export interface PasswordForm {
  newPassword: string;
  confirmPassword: string;
}

export const EMPTY_PASSWORD_FORM: PasswordForm = { newPassword: '', confirmPassword: '' };

interface Props {
  form: PasswordForm;
  updating: boolean;
  onChange: (form: PasswordForm) => void;
  onSubmit: () => void;
}

export function SecurityPanel({ form, updating, onChange, onSubmit }: Props) {
  const [showPassword, setShowPassword] = useState(false);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSubmit();
  };
  return (
    <section className="card max-w-xl">
      <div className="bg-primary p-6 text-white">
        <h2 className="text-xl">Account Security</h2>
        <p className="text-sm text-white/80">Update your access password</p>
      </div>
      <form className="space-y-5 p-6" onSubmit={submit}>
        <label className="block">
          <span className="mb-1 block text-sm font-bold">New Access Key</span>
          <span className="relative block">
            <input
              className="input pr-12"
              type={showPassword ? 'text' : 'password'}
              required
              placeholder="Minimum 6 characters"
              value={form.newPassword}
              onChange={(e) => onChange({ ...form, newPassword: e.target.value })}
            />
            <button
              type="button"
              aria-label={showPassword ? 'Hide password' : 'Show password'}
              onClick={() => setShowPassword((shown) => !shown)}
              className="absolute top-1/2 right-4 -translate-y-1/2 text-secondary"
            >
              {showPassword ? <EyeOff size={18} /> : <Eye size={18} />}
            </button>
          </span>
        </label>
        <label className="block">
          <span className="mb-1 block text-sm font-bold">Confirm Identity Key</span>
          <input
            className="input"
            type="password"
            required
            placeholder="Repeat new password"
            value={form.confirmPassword}
            onChange={(e) => onChange({ ...form, confirmPassword: e.target.value })}
          />
        </label>
        <button type="submit" className="btn btn-primary gap-2" disabled={updating}>
          {updating ? <Loader2 className="animate-spin" size={18} aria-label="Updating" /> : <ShieldCheck size={18} />}
          Update Key
        </button>
      </form>
    </section>
  );
}
